#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "socket.h"

namespace ostrivel {

// One accepted client. Its reader task reads fd() and alone closes it; any task may write to it.
class Connection {
 public:
  // How long one message may take to leave. A client that stops reading fills the socket buffers; after
  // this long it is shut down, so it cannot hold up a broadcast (and every other client) for good.
  static constexpr std::chrono::milliseconds kWriteTimeout{5000};

  Connection(UniqueFd fd, std::string peer) : fd_(std::move(fd)), peer_(std::move(peer)) {}

  int fd() const { return fd_.get(); }
  // The client's address and port, as in 127.0.0.1:50123.
  const std::string& peer() const { return peer_; }

  // Writes one whole message; writes to one connection never interleave. A failed write is dropped,
  // and once the connection is closed or shut down every write is.
  void writeMessage(std::string_view bytes);
  void close();

 private:
  std::mutex writeMu_;
  UniqueFd fd_;
  bool broken_ = false;
  const std::string peer_;
};

}  // namespace ostrivel
