#pragma once
// SIGTERM, SIGINT and SIGHUP (the end of the session, Ctrl+C, a closed
// terminal) reach the program on a thread of their own rather than through
// the main loop, so they are heard even while the UI thread is busy. The
// previous dispositions come back when the object goes.
#include <functional>
#include <thread>

namespace tw::linux_shell {

class QuitSignals {
 public:
  // onSignal runs on the listening thread with the signal's number.
  explicit QuitSignals(std::function<void(int)> onSignal);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  std::function<void(int)> onSignal_;
  int pipe_[2] = {-1, -1};
  std::thread listener_;
};

}  // namespace tw::linux_shell
