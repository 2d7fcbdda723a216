// Linux: close-on-exec and non-blocking are set atomically when a descriptor is made, and a send can
// refuse SIGPIPE by itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace ostrivel::platform {

int openSocket(int domain, int type, bool nonBlocking) {
  return ::socket(domain, type | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
}

int acceptConnection(int listener, sockaddr* address, socklen_t* length) {
  return ::accept4(listener, address, length, SOCK_CLOEXEC);
}

void stopAccepting(int listener) {
  // The blocked accept fails with EINVAL.
  ::shutdown(listener, SHUT_RDWR);
}

int openPipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }

ssize_t sendNoSigpipe(int fd, const void* data, size_t size, int flags) {
  return ::send(fd, data, size, flags | MSG_NOSIGNAL);
}

short spawnFlags() { return 0; }

int addChdir(posix_spawn_file_actions_t* actions, const char* dir) {
  return posix_spawn_file_actions_addchdir_np(actions, dir);
}

void waitUntilEnded(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

std::optional<uid_t> consoleUser() {
  const char* chosen = std::getenv("OSTRIVEL_SIM_CONSOLE");
  struct stat info {};
  if (::stat(chosen != nullptr ? chosen : "/dev/console", &info) != 0) return std::nullopt;
  return info.st_uid;
}

// Both are thread-safe in glibc since 2.32.
std::string errnoText(int err) { return std::strerror(err); }

std::string signalText(int sig) { return strsignal(sig); }

}  // namespace ostrivel::platform
