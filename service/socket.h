#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "error.h"

namespace ostrivel {

// Owns one file descriptor and closes it when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// "127.0.0.1:50123"
std::string addressText(const sockaddr_in& address);

// A TCP listener on 127.0.0.1:`port`. The error names the failed step ("bind: Address already in use").
Status listenLoopback(uint16_t port, UniqueFd& listener);

// The local port of the socket `fd`; 0 when it cannot be found.
uint16_t localPort(int fd);

// Whether a TCP connection to 127.0.0.1:`port` opens within `timeout`; it is closed at once.
bool canConnectLoopback(uint16_t port, std::chrono::milliseconds timeout);

}  // namespace ostrivel
