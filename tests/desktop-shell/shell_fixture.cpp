#include "shell_fixture.h"

#include <X11/Xatom.h>
#include <stdlib.h>

#include <thread>

#include "platform/linux/x11_props.h"

namespace tw::test {

void ShellTest::SetUp() {
  // Every test keeps its settings, autostart entries and web data apart.
  setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
  setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
  setenv("XDG_CACHE_HOME", home.file("cache").c_str(), 1);
  auto made = makeDesktopPlatform();
  ASSERT_TRUE(made.ok()) << made.error();
  plat = std::move(made.value());
  shell = dynamic_cast<linux_shell::LinuxShell*>(plat.shell.get());
  desktop = dynamic_cast<linux_shell::X11Desktop*>(plat.os.get());
  ASSERT_TRUE(shell && desktop);
  options.name = "Tickwell";
  options.description = "Tickwell ticker";
  options.registry = &registry;
  options.onPanic = [this](const std::string& what) {
    std::lock_guard lock(panicM);
    panics.push_back(what);
  };
}

void ShellTest::TearDown() {}

void ShellTest::runShell(std::function<void()> scenario) { runShell(options, std::move(scenario)); }

void ShellTest::runShell(AppOptions& app, std::function<void()> scenario) {
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  auto userStarted = app.onStarted;
  app.onStarted = [&] {
    if (userStarted) userStarted();
    std::lock_guard lock(m);
    started = true;
    cv.notify_all();
  };
  std::thread side([&] {
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return started; });
    }
    scenario();
    shell->quit();
  });
  auto r = shell->run(app);
  side.join();
  EXPECT_TRUE(r.ok()) << r.error();
}

bool ShellTest::waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

OtherClient::OtherClient() { dpy_ = XOpenDisplay(nullptr); }

OtherClient::~OtherClient() {
  if (dpy_) XCloseDisplay(dpy_);
}

std::vector<long> OtherClient::workArea() {
  auto v = linux_shell::longsProp(dpy_, DefaultRootWindow(dpy_), "_NET_WORKAREA", XA_CARDINAL);
  if (v.size() > 4) v.resize(4);
  return v;
}

::Window OtherClient::addTopDock(int depth, int width) {
  ::Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, width, depth, 0, 0, 0);
  Atom type = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False);
  Atom dock = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(dpy_, w, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dock), 1);
  long strut[12] = {0, 0, depth, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
  XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(strut), 12);
  XMapWindow(dpy_, w);
  XSync(dpy_, False);
  return w;
}

bool OtherClient::viewable(::Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

Rect OtherClient::geometry(::Window w) {
  XWindowAttributes a;
  ::Window child;
  int x = 0, y = 0;
  if (!XGetWindowAttributes(dpy_, w, &a)) return {};
  XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  return Rect{x, y, x + a.width, y + a.height};
}

std::string OtherClient::windowType(::Window w) {
  auto v = linux_shell::longsProp(dpy_, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  if (v.empty()) return "";
  char* name = XGetAtomName(dpy_, static_cast<Atom>(v[0]));
  std::string out = name ? name : "";
  if (name) XFree(name);
  return out;
}

}  // namespace tw::test

namespace tw::test {

void OtherClient::askToClose(::Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, w, False, NoEventMask, &ev);
  XSync(dpy_, False);
}

}  // namespace tw::test
