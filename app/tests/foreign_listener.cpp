#include "foreign_listener.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <cstdint>

namespace {

bool readWhole(int fd, void* data, size_t size, int timeoutMs) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) != 1) return false;
    const ssize_t n = ::read(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

// The child: only system calls from here on (the parent may have threads).
[[noreturn]] void serve(int reports, quint16 port, uid_t uid) {
  if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0) {
    ::_exit(1);
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const uint16_t bound = ntohs(address.sin_port);
  if (::write(reports, &bound, sizeof bound) != sizeof bound) ::_exit(1);
  for (;;) {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) ::_exit(1);
    int64_t total = 0;
    char buffer[4096];
    for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;) total += n;
    ::close(connection);
    if (::write(reports, &total, sizeof total) != sizeof total) ::_exit(0);
  }
}

}  // namespace

ForeignListener::ForeignListener(quint16 port, uid_t uid) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  m_child = ::fork();
  if (m_child == 0) {
    ::close(pipeFds[0]);
    serve(pipeFds[1], port, uid);
  }
  ::close(pipeFds[1]);
  m_reports = pipeFds[0];
  uint16_t bound = 0;
  if (m_child > 0 && readWhole(m_reports, &bound, sizeof bound, 5000)) m_port = bound;
}

ForeignListener::~ForeignListener() {
  if (m_child > 0) {
    ::kill(m_child, SIGKILL);
    ::waitpid(m_child, nullptr, 0);
  }
  if (m_reports >= 0) ::close(m_reports);
}

std::optional<qint64> ForeignListener::nextConnectionBytes(int timeoutMs) {
  // The event loop runs meanwhile: the client under test makes its attempts on it.
  const bool reported = QTest::qWaitFor(
      [&] {
        pollfd ready{m_reports, POLLIN, 0};
        return ::poll(&ready, 1, 0) == 1;
      },
      timeoutMs);
  int64_t total = 0;
  if (!reported || !readWhole(m_reports, &total, sizeof total, 1000)) return std::nullopt;
  return total;
}
