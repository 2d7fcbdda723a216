// Darwin: there is no accept4, pipe2, SOCK_CLOEXEC or SOCK_NONBLOCK, so a descriptor gets its flags
// just after it is made. The gap before that is closed at the other end: every spawn carries
// POSIX_SPAWN_CLOEXEC_DEFAULT, so a child receives only the descriptors its file actions name,
// whatever another task has just opened.
#include <fcntl.h>
#include <signal.h>
#include <sys/event.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform.h"

namespace ostrivel::platform {
namespace {

// F_SETFD fails only for a descriptor that is not open.
int closedOnExec(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace

int openSocket(int domain, int type, bool nonBlocking) {
  const int fd = closedOnExec(::socket(domain, type, 0));
  if (fd >= 0 && nonBlocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

int acceptConnection(int listener, sockaddr* address, socklen_t* length) {
  return closedOnExec(::accept(listener, address, length));
}

void stopAccepting(int listener) {
  // shutdown(2) on a listening socket fails here (ENOTCONN) and leaves the accept blocked. Putting
  // another file on the number closes the socket, which wakes the blocked accept (ECONNABORTED),
  // while the number stays taken; the accept after that fails with ENOTSOCK.
  const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // With no descriptor to spare, the standard input serves as well.
  ::dup2(placeholder >= 0 ? placeholder : STDIN_FILENO, listener);
  if (placeholder >= 0) ::close(placeholder);
}

int openPipe(int fds[2]) {
  if (::pipe(fds) != 0) return -1;
  closedOnExec(fds[0]);
  closedOnExec(fds[1]);
  return 0;
}

ssize_t sendNoSigpipe(int fd, const void* data, size_t size, int flags) {
  // Older SDKs have no MSG_NOSIGNAL. The socket option covers this write and every later one;
  // setting it again costs one call.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
  return ::send(fd, data, size, flags);
}

short spawnFlags() { return POSIX_SPAWN_CLOEXEC_DEFAULT; }

// The standard name without _np exists only from macOS 26, whose SDK marks this one deprecated; this
// one works on every version since 10.15.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
int addChdir(posix_spawn_file_actions_t* actions, const char* dir) {
  return posix_spawn_file_actions_addchdir_np(actions, dir);
}
#pragma GCC diagnostic pop

void waitUntilEnded(pid_t pid) {
  // waitid(WEXITED | WNOWAIT) returns here for a child that is only stopped as well, so the end is
  // watched with kqueue. Registering fails with ESRCH once the child has ended; otherwise the
  // NOTE_EXIT event comes when it ends.
  while (true) {
    if (const int kq = ::kqueue(); kq >= 0) {
      struct kevent change;
      EV_SET(&change, static_cast<uintptr_t>(pid), EVFILT_PROC, EV_ADD | EV_ONESHOT, NOTE_EXIT, 0, nullptr);
      struct kevent event;
      int n;
      while ((n = ::kevent(kq, &change, 1, &event, 1, nullptr)) < 0 && errno == EINTR) {
      }
      const int err = n < 0 ? errno : (event.flags & EV_ERROR) != 0 ? static_cast<int>(event.data) : 0;
      ::close(kq);
      if ((n > 0 && err == 0) || err == ESRCH) return;
    }
    // Out of descriptors or kernel memory for now. The child stays uncollected meanwhile, so its pid
    // cannot pass to another process.
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// The login window gives /dev/console to the user who logs in at the screen, and back to root when
// nobody is logged in.
std::optional<uid_t> consoleUser() {
  struct stat info {};
  if (::stat("/dev/console", &info) != 0) return std::nullopt;
  return info.st_uid;
}

std::string errnoText(int err) {
  // strerror(3) may share one buffer between threads; strerror_r writes into ours, and for an
  // unknown number it writes "Unknown error: N".
  char text[256] = {};
  ::strerror_r(err, text, sizeof text);
  return text;
}

std::string signalText(int sig) {
  // strsignal(3) here appends the number ("Killed: 9"); the table holds the plain names, as on Linux.
  if (sig > 0 && sig < NSIG) return sys_siglist[sig];
  return "Unknown signal " + std::to_string(sig);
}

}  // namespace ostrivel::platform
