#include "platform/linux/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tw::linux_shell {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler may only write: it hands the signal's number to the listener.
std::atomic<int> gWriteEnd{-1};
struct sigaction gBefore[3];

void onSignal(int sig) {
  int saved = errno;
  int fd = gWriteEnd.load();
  unsigned char b = static_cast<unsigned char>(sig);
  if (fd >= 0) (void)!::write(fd, &b, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
  gWriteEnd = pipe_[1];
  struct sigaction sa {};
  sa.sa_handler = tw::linux_shell::onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &sa, &gBefore[i]);
  listener_ = std::thread([this] {
    for (;;) {
      unsigned char b = 0;
      ssize_t n = ::read(pipe_[0], &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || b == 0) return;  // 0: asked to stop
      if (onSignal_) onSignal_(b);
    }
  });
}

QuitSignals::~QuitSignals() {
  if (pipe_[1] < 0) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &gBefore[i], nullptr);
  gWriteEnd = -1;
  unsigned char stop = 0;
  (void)!::write(pipe_[1], &stop, 1);
  if (listener_.joinable()) listener_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

}  // namespace tw::linux_shell
