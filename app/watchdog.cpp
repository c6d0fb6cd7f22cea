#include "app/watchdog.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "platform/posix_compat.h"

namespace tw {
namespace {

std::string readSmall(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

// Set once from the UI thread; the watchdog waits on it through the clock.
struct Answer {
  std::stop_source done;
};

}  // namespace

std::string threadStacks(size_t maxBytes) {
  std::string out;
  // The watchdog's own stack, then each thread of the process with its name,
  // state and the kernel function it waits in.
  void* frames[64];
  int n = posix::backtrace(frames, 64);
  out += "watchdog:\n";
  for (const std::string& name : posix::frameNames(frames, n)) out += "  " + name + "\n";
  std::error_code ec;
  for (auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::string line = "thread " + task.path().filename().string() + " (" + readSmall(task.path() / "comm") + ")";
    std::string stat = readSmall(task.path() / "stat");
    if (auto close = stat.rfind(')'); close != std::string::npos && close + 2 < stat.size())
      line += " state " + stat.substr(close + 2, 1);
    line += " waiting in " + readSmall(task.path() / "wchan") + "\n";
    out += line;
    if (out.size() >= maxBytes) break;
  }
  if (out.size() > maxBytes) out.resize(maxBytes);
  return out;
}

void watchMainThread(Clock& clock, const WatchdogHooks& hooks, std::stop_token stop) {
  bool reported = false;
  while (clock.sleepFor(Millis{5000}, stop)) {
    auto answer = std::make_shared<Answer>();
    hooks.queueOnUi([answer] { answer->done.request_stop(); });
    // The wait ends early when the answer comes (or the task is stopped).
    std::stop_source either;
    std::stop_callback onAnswer(answer->done.get_token(), [&] { either.request_stop(); });
    std::stop_callback onStop(stop, [&] { either.request_stop(); });
    bool late = clock.sleepFor(Millis{10000}, either.get_token());
    if (stop.stop_requested()) return;
    if (!late) continue;
    if (!reported) {
      logLine("main thread not answering for 10s — stacks:\n" + threadStacks());
      if (hooks.sendError) hooks.sendError("hang: main thread");
    }
    // Wait for the late answer without a time limit. The wake-up is set
    // before the lock is taken: an answer that came meanwhile runs it at
    // once, on this thread, and it takes the lock itself.
    std::mutex m;
    std::condition_variable_any cv;
    std::stop_callback wake(answer->done.get_token(), [&] {
      std::lock_guard l(m);
      cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait(lock, stop, [&] { return answer->done.stop_requested(); });
    if (stop.stop_requested()) return;
    reported = true;
  }
}

}  // namespace tw
