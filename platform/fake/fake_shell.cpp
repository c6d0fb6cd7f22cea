#include "platform/fake/fake_shell.h"

#include <exception>

namespace tw::fake {

// ---- FakeWindow ----

FakeWindow::FakeWindow(FakeShell& shell, WindowOptions options, NativeHandle handle)
    : shell_(shell), options_(std::move(options)), handle_(handle), visible_(!options_.hidden) {
  bounds_ = Rect{0, 0, options_.width, options_.height};
}

std::string FakeWindow::name() const { return options_.name; }

void FakeWindow::show() {
  std::lock_guard lock(m_);
  visible_ = true;
}

void FakeWindow::hide() {
  std::lock_guard lock(m_);
  visible_ = false;
}

void FakeWindow::focus() {
  std::lock_guard lock(m_);
  focused_ = true;
}

bool FakeWindow::visible() const {
  std::lock_guard lock(m_);
  return visible_;
}

Rect FakeWindow::bounds() const {
  std::lock_guard lock(m_);
  return bounds_;
}

void FakeWindow::setBounds(const Rect& r) {
  std::lock_guard lock(m_);
  bounds_ = r;
}

void FakeWindow::setIgnoreMouse(bool ignore) {
  std::lock_guard lock(m_);
  ignore_ = ignore;
}

void FakeWindow::close() {
  std::lock_guard lock(m_);
  closed_ = true;
  visible_ = false;
}

void FakeWindow::onClosing(std::function<bool()> handler) {
  std::lock_guard lock(m_);
  onClosing_ = std::move(handler);
}

void FakeWindow::onLostFocus(std::function<void()> handler) {
  std::lock_guard lock(m_);
  onLostFocus_ = std::move(handler);
}

bool FakeWindow::ignoresMouse() const {
  std::lock_guard lock(m_);
  return ignore_;
}

bool FakeWindow::focused() const {
  std::lock_guard lock(m_);
  return focused_;
}

bool FakeWindow::closed() const {
  std::lock_guard lock(m_);
  return closed_;
}

bool FakeWindow::requestClose() {
  std::function<bool()> handler;
  {
    std::lock_guard lock(m_);
    handler = onClosing_;
  }
  if (handler && handler()) return false;
  close();
  return true;
}

void FakeWindow::loseFocus() {
  std::function<void()> handler;
  {
    std::lock_guard lock(m_);
    focused_ = false;
    handler = onLostFocus_;
  }
  if (handler) handler();
}

// ---- FakeShell ----

FakeShell::FakeShell() {
  ui_ = std::jthread([this](std::stop_token stop) { uiLoop(stop); });
}

FakeShell::~FakeShell() {
  ui_.request_stop();
  cv_.notify_all();
}

void FakeShell::uiLoop(std::stop_token stop) {
  {
    std::lock_guard lock(m_);
    uiId_ = std::this_thread::get_id();
  }
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_);
      if (!cv_.wait(lock, stop, [&] { return !tasks_.empty(); })) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      if (options_.onPanic) options_.onPanic(e.what());
    } catch (...) {
      if (options_.onPanic) options_.onPanic("unknown exception");
    }
    std::lock_guard lock(m_);
    ++done_;
    cv_.notify_all();
  }
}

Result<void> FakeShell::run(const AppOptions& options) {
  {
    std::lock_guard lock(m_);
    options_ = options;
    running_ = true;
  }
  std::unique_lock lock(m_);
  quitCv_.wait(lock, [&] { return quit_; });
  running_ = false;
  if (options_.onShutdown) {
    auto hook = options_.onShutdown;
    lock.unlock();
    hook();
  }
  return {};
}

void FakeShell::quit() {
  std::lock_guard lock(m_);
  quit_ = true;
  quitCv_.notify_all();
}

bool FakeShell::running() {
  std::lock_guard lock(m_);
  return running_;
}

Window* FakeShell::createWindow(const WindowOptions& options) {
  std::lock_guard lock(m_);
  auto& slot = windows_[options.name];
  if (!slot) order_.push_back(options.name);
  slot = std::make_unique<FakeWindow>(*this, options, nextHandle_++);
  return slot.get();
}

Window* FakeShell::window(const std::string& name) { return fakeWindow(name); }

FakeWindow* FakeShell::fakeWindow(const std::string& name) {
  std::lock_guard lock(m_);
  auto it = windows_.find(name);
  return it == windows_.end() || it->second->closed() ? nullptr : it->second.get();
}

std::vector<Window*> FakeShell::windows() {
  std::lock_guard lock(m_);
  std::vector<Window*> out;
  for (auto& name : order_)
    if (auto& w = windows_[name]; !w->closed()) out.push_back(w.get());
  return out;
}

void FakeShell::emit(const std::string& event, const Json& data, const std::string& window) {
  std::function<void(const EmittedEvent&)> listener;
  {
    std::lock_guard lock(m_);
    if (recordEvents_) events_.push_back({event, data, window});
    listener = emitListener_;
  }
  if (listener) listener(EmittedEvent{event, data, window});
}

void FakeShell::onEmit(std::function<void(const EmittedEvent&)> listener) {
  std::lock_guard lock(m_);
  emitListener_ = std::move(listener);
}

void FakeShell::recordEvents(bool on) {
  std::lock_guard lock(m_);
  recordEvents_ = on;
  if (!on) events_.clear();
}

void FakeShell::queue(std::function<void()> task) {
  std::lock_guard lock(m_);
  tasks_.push_back(std::move(task));
  ++queued_;
  cv_.notify_all();
}

void FakeShell::runOnUi(std::function<void()> task) {
  std::thread::id ui;
  {
    std::lock_guard lock(m_);
    ui = uiId_;
  }
  if (std::this_thread::get_id() == ui) {
    task();  // already on the UI thread: waiting on ourselves would never end
    return;
  }
  std::mutex done;
  std::condition_variable cv;
  bool finished = false;
  queue([&] {
    struct Signal {
      std::mutex& m;
      std::condition_variable& cv;
      bool& flag;
      ~Signal() {
        std::lock_guard lock(m);
        flag = true;
        cv.notify_all();
      }
    } signal{done, cv, finished};
    task();
  });
  std::unique_lock lock(done);
  cv.wait(lock, [&] { return finished; });
}

void FakeShell::drain() {
  // Also waits for what the drained tasks queue themselves.
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return done_ == queued_; });
}

void FakeShell::start() {
  if (options_.onStarted) queue(options_.onStarted);
}
void FakeShell::secondLaunch() {
  if (options_.onSecondLaunch) queue(options_.onSecondLaunch);
}
void FakeShell::suspend() {
  if (options_.onSuspend) options_.onSuspend();
}
void FakeShell::resume() {
  if (options_.onResume) options_.onResume();
}

void FakeShell::setTray(const std::vector<TrayItem>& menu, const std::string&, const std::string&) {
  std::lock_guard lock(m_);
  tray_ = menu;
}

TrayItem* FakeShell::findTray(std::vector<TrayItem>& items, const std::string& key) {
  for (auto& item : items) {
    if (item.id == key || item.label == key) return &item;
    if (auto* found = findTray(item.children, key)) return found;
  }
  return nullptr;
}

void FakeShell::setTrayChecked(const std::string& id, bool checked) {
  std::lock_guard lock(m_);
  if (auto* item = findTray(tray_, id)) item->checked = checked;
}

bool FakeShell::clickTray(const std::string& key) {
  std::function<void()> action;
  {
    std::lock_guard lock(m_);
    auto* item = findTray(tray_, key);
    if (!item || !item->action) return false;
    action = item->action;
  }
  action();
  return true;
}

std::vector<TrayItem> FakeShell::tray() {
  std::lock_guard lock(m_);
  return tray_;
}

Result<void> FakeShell::registerShortcut(const std::string& combination, std::function<void()> action) {
  std::lock_guard lock(m_);
  if (taken_.count(combination) || shortcuts_.count(combination)) return fail("shortcut " + combination + " is taken");
  shortcuts_[combination] = std::move(action);
  shortcutOrder_.push_back(combination);
  return {};
}

void FakeShell::takeShortcut(const std::string& combination) {
  std::lock_guard lock(m_);
  taken_.insert(combination);
}

bool FakeShell::pressShortcut(const std::string& combination) {
  std::function<void()> action;
  {
    std::lock_guard lock(m_);
    auto it = shortcuts_.find(combination);
    if (it == shortcuts_.end()) return false;
    action = it->second;
  }
  action();
  return true;
}

std::vector<std::string> FakeShell::shortcuts() {
  std::lock_guard lock(m_);
  return shortcutOrder_;
}

Result<void> FakeShell::setAutostart(bool on) {
  std::lock_guard lock(m_);
  autostart_ = on;
  return {};
}

bool FakeShell::autostartEnabled() {
  std::lock_guard lock(m_);
  return autostart_;
}

Result<void> FakeShell::notify(const std::string& id, const std::string& title, const std::string& body) {
  std::lock_guard lock(m_);
  if (failNotify_) return fail("notifications are not available");
  notifications_.push_back({id, title, body});
  return {};
}

void FakeShell::failNotifications(bool f) {
  std::lock_guard lock(m_);
  failNotify_ = f;
}

std::optional<std::string> FakeShell::openFileDialog(const std::string& title, const std::vector<FileFilter>& filters) {
  std::lock_guard lock(m_);
  openDialogs_.push_back({title, filters});
  return std::exchange(openAnswer_, std::nullopt);
}

Result<std::optional<std::string>> FakeShell::saveFileDialog(const std::string&, const FileFilter&) {
  std::lock_guard lock(m_);
  if (auto error = std::exchange(saveError_, std::nullopt)) return fail(*error);
  return std::exchange(saveAnswer_, std::nullopt);
}

void FakeShell::failSaveDialog(std::string error) {
  std::lock_guard lock(m_);
  saveError_ = std::move(error);
}

void FakeShell::answerOpenDialog(std::optional<std::string> path) {
  std::lock_guard lock(m_);
  openAnswer_ = std::move(path);
}

std::vector<OpenDialog> FakeShell::openDialogs() {
  std::lock_guard lock(m_);
  return openDialogs_;
}

void FakeShell::answerSaveDialog(std::optional<std::string> path) {
  std::lock_guard lock(m_);
  saveAnswer_ = std::move(path);
}

void FakeShell::setClipboard(const std::string& text) {
  std::lock_guard lock(m_);
  clipboard_ = text;
}

std::string FakeShell::clipboard() {
  std::lock_guard lock(m_);
  return clipboard_;
}

Result<void> FakeShell::openURL(const std::string& url) {
  if (!isWebAddress(url)) return fail("not a web address");
  std::lock_guard lock(m_);
  opened_.push_back(url);
  return {};
}

std::vector<std::string> FakeShell::openedURLs() {
  std::lock_guard lock(m_);
  return opened_;
}

Result<void> FakeShell::openFolder(const std::string& path) {
  std::lock_guard lock(m_);
  openedFolders_.push_back(path);
  return {};
}

std::vector<std::string> FakeShell::openedFolders() {
  std::lock_guard lock(m_);
  return openedFolders_;
}

std::vector<EmittedEvent> FakeShell::events() {
  std::lock_guard lock(m_);
  return events_;
}

std::vector<EmittedEvent> FakeShell::eventsNamed(const std::string& name) {
  std::lock_guard lock(m_);
  std::vector<EmittedEvent> out;
  for (auto& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

void FakeShell::clearEvents() {
  std::lock_guard lock(m_);
  events_.clear();
}

std::vector<Notification> FakeShell::notifications() {
  std::lock_guard lock(m_);
  return notifications_;
}

}  // namespace tw::fake
