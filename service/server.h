#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#include "connection.h"
#include "error.h"
#include "protocol.h"
#include "socket.h"

namespace ostrivel {

class VpnManager;

inline constexpr uint16_t kControlPort = 23580;
inline constexpr const char* kControlAddress = "127.0.0.1:23580";

// The connected clients. Every state event goes to each of them.
class ClientManager {
 public:
  void Add(std::shared_ptr<Connection> conn);
  void Remove(const std::shared_ptr<Connection>& conn);
  // Sends `event` to every client. Holds the set's lock across all the writes, so two broadcasts never
  // interleave; each write is bounded in time (Connection::kWriteTimeout).
  void Broadcast(const StateEvent& event);

 private:
  std::mutex mu_;
  std::unordered_set<std::shared_ptr<Connection>> clients_;
};

// The control endpoint: accepts clients, reads their request lines and answers them.
class Server {
 public:
  Server(VpnManager& vpn, ClientManager& clients) : vpn_(vpn), clients_(clients) {}

  // Opens the listener and starts accepting.
  Status Start();
  // Closes the listener; the accept task ends.
  void Stop();

 private:
  void acceptLoop();
  void handleClient(const std::shared_ptr<Connection>& conn);
  void handleRequest(const std::shared_ptr<Connection>& conn, Request req);
  static void sendResponse(Connection& conn, const std::string& id, bool success, const std::string& errMsg,
                           const std::string& vpnState, int64_t duration);

  VpnManager& vpn_;
  ClientManager& clients_;
  UniqueFd listener_;
  std::thread acceptThread_;
};

}  // namespace ostrivel
