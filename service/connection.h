#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "memory_budget.h"
#include "socket.h"

namespace ostrivel {

// One accepted client. Its reader task reads fd() and alone closes the connection; any task may send
// to it. A message goes to the socket at once when the socket takes it without waiting; otherwise it
// waits in a bounded queue that a writer task of the connection's own drains. So a sender never waits
// on the socket, and two messages never interleave.
class Connection {
 public:
  // Bytes that may wait for a client beyond the message being written. A client that lets more pile
  // up is not reading: it is dropped.
  static constexpr size_t kMaxQueued = 1'048'576;
  // What a queue holds without drawing on the budget: far more than the events of a connect.
  static constexpr size_t kAllowance = 65'536;
  // How long close() lets the writer deliver what is still queued.
  static constexpr std::chrono::milliseconds kFlushTimeout{5000};

  // A queue beyond kAllowance bytes is taken from `budget`, when there is one.
  Connection(UniqueFd fd, std::string peer, MemoryBudget* budget = nullptr)
      : share_(budget, kAllowance), fd_(std::move(fd)), peer_(std::move(peer)) {}
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd() const { return fd_.get(); }
  // The client's address and port, as in 127.0.0.1:50123.
  const std::string& peer() const { return peer_; }

  // Starts the writer task; false when no thread can be had.
  bool start();
  // Queues one whole message, line feed included, and returns at once. A client whose queue is full
  // (or whose queue the budget cannot cover) is dropped: the connection is shut down, which also ends
  // its reader, and this is logged once. Dropped when the connection is closed or broken.
  void send(std::string message);
  // Ends reading: the reader sees the end of the stream, and what is queued still goes out when it
  // closes the connection.
  void stopReading();
  // Whether stopReading() was called: what the reader still finds then is not a request to answer (a
  // half line, say, which the end of the stream would otherwise make a whole one).
  bool readingStopped();
  // Lets the writer deliver what is queued (for at most kFlushTimeout), waits for it to end and closes
  // the socket. Every later message is dropped.
  void close();

 private:
  void writeLoop();
  void dropQueueLocked();

  std::mutex mu_;
  std::condition_variable wake_;        // the writer: a message or the close
  std::condition_variable writerDone_;  // close(): the writer has ended
  std::deque<std::string> queue_;
  size_t waiting_ = 0;   // bytes in queue_
  size_t inFlight_ = 0;  // bytes of the message being written
  BudgetShare share_;
  bool readingStopped_ = false;
  bool closing_ = false;
  bool broken_ = false;
  bool writing_ = false;  // the writer task runs
  std::thread writer_;
  UniqueFd fd_;
  const std::string peer_;
};

}  // namespace ostrivel
