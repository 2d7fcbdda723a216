#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "client_manager.h"
#include "connection.h"
#include "error.h"
#include "memory_budget.h"
#include "protocol.h"
#include "server_gate.h"
#include "socket.h"
#include "stop_signal.h"
#include "task_group.h"

namespace ostrivel {

class VpnManager;

inline constexpr uint16_t kControlPort = 23580;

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
  // The answers a request can get: success alone (ping), success with the tunnel state (status,
  // connect, disconnect), a failure (a line not understood), a failed connect.
  static void answerOk(Connection& conn, const std::string& id);
  static void answerState(Connection& conn, const std::string& id, const std::string& vpnState,
                          int64_t duration);
  static void answerError(Connection& conn, const std::string& id, const std::string& error);
  static void answerConnectFailed(Connection& conn, const std::string& id, const std::string& error);
  static void sendResponse(Connection& conn, const Response& response);

  VpnManager& vpn_;
  ClientManager& clients_;
  uint16_t port_;
  MemoryBudget budget_;
  ClientGate gate_;  // the accept task's
  // An HTTP request has been logged, and no line of the protocol has come since: the next HTTP request is
  // closed without a word, so a web page that keeps trying cannot fill the log.
  std::atomic<bool> httpLogged_{false};
  UniqueFd listener_;
  StopSignal stopping_;
  std::thread acceptThread_;
  TaskGroup readers_;   // one per client
  TaskGroup requests_;  // one per connect or disconnect
};

}  // namespace ostrivel
