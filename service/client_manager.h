#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "connection.h"
#include "protocol.h"

namespace ostrivel {

// The connected clients. Every state event goes to each of them.
class ClientManager {
 public:
  // The most clients connected at once: generous for one desktop, and a bound on the threads and
  // memory a flood of connections can take.
  static constexpr size_t kMaxClients = 64;

  // False, and the set unchanged, when it already holds kMaxClients.
  bool Add(std::shared_ptr<Connection> conn);
  void Remove(const std::shared_ptr<Connection>& conn);
  // Hands `event` to every client connected now. Never waits on a client (Connection::send), and
  // never holds the set's lock meanwhile; two broadcasts reach every client in the same order.
  void Broadcast(const StateEvent& event);
  // Ends reading on every connection, so that every reader ends.
  void StopReadingAll();

 private:
  std::mutex mu_;  // guards clients_
  std::unordered_set<std::shared_ptr<Connection>> clients_;
  std::mutex broadcastMu_;  // one broadcast at a time
};

}  // namespace ostrivel
