#include "connection.h"

#include <sys/socket.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "log.h"
#include "platform.h"

namespace ostrivel {
namespace {

// Writes all of `bytes`, waiting as long as the socket makes it; false once the connection failed
// or was shut down.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = platform::sendNoSigpipe(fd, bytes.data(), bytes.size(), 0);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool Connection::start() {
  std::lock_guard lock(mu_);
  try {
    writer_ = std::thread([this] { writeLoop(); });
  } catch (const std::system_error&) {
    return false;
  }
  writing_ = true;
  return true;
}

void Connection::send(std::string message) {
  std::lock_guard lock(mu_);
  if (closing_ || broken_ || !fd_) return;
  if (queue_.empty() && inFlight_ == 0) {
    // The writer is idle: the socket takes what it can at once, without waiting, and the writer only
    // what is left. Spares an answer the hand-over to another thread.
    const ssize_t n = platform::sendNoSigpipe(fd_.get(), message.data(), message.size(), MSG_DONTWAIT);
    if (n == static_cast<ssize_t>(message.size())) return;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      broken_ = true;
      return;
    }
    if (n > 0) message.erase(0, static_cast<size_t>(n));
  }
  const size_t waiting = waiting_ + message.size();
  // A message alone always fits, however long: a long answer is not a sign of a client not reading.
  if ((!queue_.empty() && waiting > kMaxQueued) || !share_.resize(inFlight_ + waiting)) {
    broken_ = true;
    dropQueueLocked();
    ::shutdown(fd_.get(), SHUT_RDWR);
    wake_.notify_all();
    OST_LOG("[Server] Client not reading, dropped: " + peer_ + " (" + std::to_string(waiting) +
            " bytes waiting)");
    return;
  }
  waiting_ = waiting;
  queue_.push_back(std::move(message));
  wake_.notify_all();
}

void Connection::stopReading() {
  std::lock_guard lock(mu_);
  readingStopped_ = true;
  if (fd_) ::shutdown(fd_.get(), SHUT_RD);
}

bool Connection::readingStopped() {
  std::lock_guard lock(mu_);
  return readingStopped_;
}

void Connection::close() {
  std::unique_lock lock(mu_);
  closing_ = true;
  wake_.notify_all();
  if (!writerDone_.wait_for(lock, kFlushTimeout, [this] { return !writing_; })) {
    // The client stopped reading: what is left will not be delivered.
    broken_ = true;
    dropQueueLocked();
    ::shutdown(fd_.get(), SHUT_RDWR);
  }
  lock.unlock();
  if (writer_.joinable()) writer_.join();
  lock.lock();
  fd_.reset();
}

void Connection::writeLoop() {
  std::unique_lock lock(mu_);
  while (true) {
    wake_.wait(lock, [this] { return !queue_.empty() || closing_ || broken_; });
    if (broken_ || queue_.empty()) break;
    const std::string message = std::move(queue_.front());
    queue_.pop_front();
    waiting_ -= message.size();
    inFlight_ = message.size();
    lock.unlock();
    const bool written = writeAll(fd_.get(), message);
    lock.lock();
    inFlight_ = 0;
    share_.resize(waiting_);
    if (!written) {
      // Gone or dropped: nothing more can reach this client.
      broken_ = true;
      dropQueueLocked();
      break;
    }
  }
  writing_ = false;
  writerDone_.notify_all();
}

void Connection::dropQueueLocked() {
  queue_.clear();
  waiting_ = 0;
  share_.resize(inFlight_);
}

}  // namespace ostrivel
