#pragma once
// Runs a started program's UI loop with a scenario on a thread beside it: the
// scenario begins once the program has started, and the program quits when
// the scenario returns. For tests that drive the real shell.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/startup.h"

namespace tw::test {

// runProgram's status; the scenario has ended by the time it returns.
inline int runScenario(Program& program, const std::function<void()>& scenario) {
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
  auto sequence = program.options.onStarted;
  program.options.onStarted = [&] {
    sequence();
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
    program.svc->app->quit();
  });
  const int status = runProgram(program);
  side.join();
  return status;
}

}  // namespace tw::test
