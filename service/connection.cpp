#include "connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform.h"

namespace ostrivel {

void Connection::writeMessage(std::string_view bytes) {
  std::lock_guard lock(writeMu_);
  if (broken_ || !fd_) return;
  const auto deadline = std::chrono::steady_clock::now() + kWriteTimeout;
  while (!bytes.empty()) {
    // Without blocking, so the deadline holds however slowly the client reads.
    const ssize_t n = platform::sendNoSigpipe(fd_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      broken_ = true;
      return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    pollfd p{fd_.get(), POLLOUT, 0};
    if (left <= 0 || (::poll(&p, 1, static_cast<int>(left)) == 0)) {
      // Also ends the reader, which then removes and closes the connection.
      ::shutdown(fd_.get(), SHUT_RDWR);
      broken_ = true;
      return;
    }
  }
}

void Connection::close() {
  std::lock_guard lock(writeMu_);
  fd_.reset();
}

}  // namespace ostrivel
