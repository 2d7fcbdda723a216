/*
 * Turns SIGINT and SIGTERM into the Qt signal raised through a socket pair. The handler writes one
 * byte to one end, and a socket notifier on the other end reads it on the event loop and emits
 * raised. The descriptors are held at file scope, not in each object, and the destructor restores
 * the default handling and closes both ends.
 */
#include "interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the handler, read on the event loop: the only thing a signal handler may safely do here.
int wakeFds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
}

}  // namespace

Interrupt::Interrupt(QObject* parent) : QObject(parent) {
  // If the pair cannot be made, neither the notifier nor the handler is set up, and the signals
  // keep their usual effect.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wakeFds) != 0) return;
  for (const int fd : wakeFds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  m_notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // A single read of up to 16 bytes, so several signals that arrive together give one raised.
    [[maybe_unused]] const ssize_t n = ::read(wakeFds[0], bytes, sizeof bytes);
    emit raised();
  });
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets a system call that the signal interrupts resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

// The handlers are reset before the descriptors close, so a late signal does not write to a closed
// end.
Interrupt::~Interrupt() {
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  delete m_notifier;
  m_notifier = nullptr;
  for (int& fd : wakeFds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}
