#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace tw::linux_shell {
namespace {

struct State {
  std::mutex m;
  std::string id;
  bool claimed = false;
  InstanceClaim result = InstanceClaim::First;
  int lockFd = -1;
  int listenFd = -1;
  bool watched = false;
  std::function<void()> onKnock;
};

State& state() {
  static State s;
  return s;
}

// The user's private runtime folder (XDG_RUNTIME_DIR, else GLib's fallback
// under the user's cache folder).
std::string runtimeDir() {
  std::string dir = g_get_user_runtime_dir();
  g_mkdir_with_parents(dir.c_str(), 0700);
  return dir;
}

bool fillAddress(sockaddr_un& addr, const std::string& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void knock(const std::string& sockPath) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un addr;
  if (fillAddress(addr, sockPath) && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const char msg[] = "launch\n";
    // The running program may hang up before reading: no SIGPIPE for that.
    ssize_t n = ::send(fd, msg, sizeof msg - 1, MSG_NOSIGNAL);
    (void)n;
  }
  ::close(fd);
}

int listenOn(const std::string& sockPath) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_un addr;
  ::unlink(sockPath.c_str());  // left by an earlier run; we hold the lock now
  mode_t old = ::umask(0077);
  bool ok = fillAddress(addr, sockPath) && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(fd, 8) == 0;
  ::umask(old);
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

gboolean onConnection(gint fd, GIOCondition, gpointer) {
  for (;;) {
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) break;
    // Only this user's own launches count.
    ucred cred{};
    socklen_t len = sizeof cred;
    bool ours = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
    ::close(c);
    if (!ours) continue;
    std::function<void()> fn;
    {
      std::lock_guard lock(state().m);
      fn = state().onKnock;
    }
    if (fn) fn();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

InstanceClaim claimInstance(const std::string& id) {
  State& s = state();
  std::lock_guard lock(s.m);
  if (s.claimed) return s.result;
  s.claimed = true;
  s.id = id;
  std::string base = runtimeDir() + "/" + id;
  int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return s.result = InstanceClaim::First;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    knock(base + ".sock");
    return s.result = InstanceClaim::Another;
  }
  s.lockFd = fd;  // held until the process ends
  s.listenFd = listenOn(base + ".sock");
  return s.result = InstanceClaim::First;
}

void listenForLaunches(const std::function<void()>& onKnock) {
  State& s = state();
  std::lock_guard lock(s.m);
  s.onKnock = onKnock;
  if (s.listenFd >= 0 && !s.watched) {
    g_unix_fd_add(s.listenFd, G_IO_IN, onConnection, nullptr);
    s.watched = true;
  }
}

}  // namespace tw::linux_shell
