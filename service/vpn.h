#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "error.h"
#include "process.h"
#include "stop_signal.h"

namespace ostrivel {

class ClientManager;

// The single owner of the tunnel: its state, the bring-up and teardown, and the health check.
//
// mu_ guards the fields from state_ to healthQuit_. It is held only for a test, a change or a read of fields,
// never while a command runs, during a wait or during a broadcast, so it is never held together with the
// client set's lock. The bring-up and teardown can run at the same time (a disconnect while connecting,
// two overlapping bring-ups); each takes mu_ for every read and change of the shared fields, and child
// handles are shared pointers, so no task sees a half-written value or a released handle.
class VpnManager {
 public:
  VpnManager(std::string binDir, ClientManager& clients) : binDir_(std::move(binDir)), clients_(clients) {}

  std::string State();
  // Whole seconds for which the tunnel has been connected; 0 in every other state.
  int64_t Duration();
  // Brings the tunnel up. Refused at once unless disconnected or when an address is not dotted-decimal
  // IPv4; otherwise returns when the bring-up has ended.
  Status Connect(const nlohmann::json& config, const std::string& serverIP, const std::string& gateway);
  // Tears the tunnel down when connected or connecting and returns when done; never fails.
  void Disconnect();

 private:
  void broadcastState(const std::string& state, const std::string& reason);
  void startHealthCheck();
  void healthCheck(StopSignal quit);
  bool isHealthy();

  // Bring-up and teardown (tunnel.cpp).
  Status doConnect(const nlohmann::json& config, const std::string& serverIP, const std::string& gateway);
  void cleanup();

  int64_t durationLocked() const;

  std::mutex mu_;
  std::string state_ = "disconnected";
  std::optional<std::chrono::steady_clock::time_point> startAt_;
  std::string serverIP_;
  std::string gateway_;
  std::shared_ptr<ChildProcess> xrayCmd_;
  std::shared_ptr<ChildProcess> tun2socksCmd_;
  std::optional<StopSignal> healthQuit_;

  const std::string binDir_;
  ClientManager& clients_;
};

// Process and command routines of the bring-up and teardown.
Status waitForPort(uint16_t port, std::chrono::seconds timeout);
Status waitForTunInterface(const std::string& name, std::chrono::seconds timeout);
// pkill -f <name>; the result does not matter.
void killProcess(const std::string& name);
// pgrep -f <name> exits 0 and prints something.
bool isProcessRunning(const std::string& name);

}  // namespace ostrivel
