// Quitting by signal: the end of the session must end the program even when
// its UI thread is stuck, and a free one quits the ordinary way.
#include <signal.h>

#include <thread>

#include "shell_fixture.h"

namespace tw::test {
namespace {

using namespace std::chrono_literals;

class QuitTest : public ShellTest {
 protected:
  // Runs the shell; once started, queues `onUi` and sends the process SIGTERM.
  int runAndTerminate(std::function<void()> onUi) {
    options.onStarted = [this, onUi] {
      shell->queue(onUi);
      std::thread([] {
        std::this_thread::sleep_for(300ms);
        ::kill(::getpid(), SIGTERM);
      }).detach();
    };
    auto r = shell->run(options);
    return r.ok() ? 0 : 1;
  }
};

TEST_F(QuitTest, TermQuitsAFreeUiThreadTheOrdinaryWay) {
  bool shutdownRan = false;
  options.onShutdown = [&] { shutdownRan = true; };
  EXPECT_EQ(runAndTerminate([] {}), 0);
  EXPECT_TRUE(shutdownRan) << "the shutdown hook gives back the reserved strip";
}

TEST_F(QuitTest, TermEndsTheProcessWhenTheUiThreadIsStuck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        runAndTerminate([] {
          for (;;) std::this_thread::sleep_for(1s);  // a handler that never returns
        });
        std::exit(0);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "did not stop in time");
}

}  // namespace
}  // namespace tw::test
