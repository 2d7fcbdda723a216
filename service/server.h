#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#include "connection.h"
#include "error.h"
#include "memory_budget.h"
#include "protocol.h"
#include "socket.h"
#include "stop_signal.h"
#include "task_group.h"

namespace ostrivel {

class VpnManager;

inline constexpr uint16_t kControlPort = 23580;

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

// The control endpoint: accepts clients, reads their request lines and answers them.
class Server {
 public:
  // What partial request lines and unsent messages of all clients together may hold beyond the small
  // allowance each has (LineReader::kAllowance, Connection::kAllowance).
  static constexpr size_t kSharedMemory = 8 * 1'048'576;
  // The pause before accepting again after the system ran short of descriptors or memory.
  static constexpr std::chrono::milliseconds kAcceptRetryPause{100};

  // `port` 0 takes any free port (see port()).
  Server(VpnManager& vpn, ClientManager& clients, uint16_t port)
      : vpn_(vpn), clients_(clients), port_(port), budget_(kSharedMemory) {}
  ~Server() { Stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listener and starts accepting.
  Status Start();
  // Closes the listener, waits for the tasks of requests, ends every client (after what is queued for
  // it has gone out) and waits for its tasks: when it returns, no thread of the server runs.
  void Stop();
  // The port listened on, once started.
  uint16_t port() const { return port_; }

 private:
  void acceptLoop();
  void serve(const std::shared_ptr<Connection>& conn);
  void handleClient(const std::shared_ptr<Connection>& conn);
  void handleRequest(const std::shared_ptr<Connection>& conn, Request req);
  void runTask(std::function<void()> task);
  static void sendResponse(Connection& conn, const std::string& id, bool success, const std::string& errMsg,
                           const std::string& vpnState, int64_t duration);

  VpnManager& vpn_;
  ClientManager& clients_;
  uint16_t port_;
  MemoryBudget budget_;
  UniqueFd listener_;
  StopSignal stopping_;
  std::thread acceptThread_;
  TaskGroup readers_;   // one per client
  TaskGroup requests_;  // one per connect or disconnect
};

}  // namespace ostrivel
