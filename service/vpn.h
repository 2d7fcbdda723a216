#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dns_guard.h"
#include "error.h"
#include "process.h"
#include "stop_signal.h"
#include "task_group.h"
#include "tunnel_journal.h"
#include "tunnel_state.h"

namespace ostrivel {

class ClientManager;

// The single owner of the tunnel: its state, the bring-up and teardown, and the health check.
//
// Each accepted connect makes a Tunnel: the addresses, the programs it started and the signal that
// tells its bring-up to stop. tunnel_ is the one the next teardown takes down; a teardown detaches it
// under mu_ and then removes exactly what that bring-up added, so a disconnect during a bring-up never
// misses a route, and a bring-up never adds anything once its teardown has begun.
//
// mu_ guards the fields from state_ to idle_. It is held only for a test, a change or a read of
// fields, never while a command runs, during a wait or during a broadcast, so it is never held together
// with the client set's lock.
class VpnManager {
 public:
  VpnManager(std::string binDir, ClientManager& clients);
  ~VpnManager();
  VpnManager(const VpnManager&) = delete;
  VpnManager& operator=(const VpnManager&) = delete;

  std::string State();
  // Whole seconds for which the tunnel has been connected; 0 in every other state.
  int64_t Duration();
  // Brings the tunnel up. Refused at once unless disconnected, when an address is not dotted-decimal
  // IPv4 or when the configuration is not of the app's shape; otherwise returns when the bring-up has
  // ended. `protect` also blocks IPv6 and sends every service's DNS through the tunnel while it runs.
  Status Connect(const nlohmann::json& config, const std::string& serverIP, const std::string& gateway,
                 bool protect = false);
  // Tears the tunnel down when connected or connecting and returns when done; never fails.
  void Disconnect();

  // Takes down what an earlier run left when it was killed with the tunnel up, as its state file
  // records it. For start-up, before any client is served; does nothing while another daemon of the
  // same folder runs.
  void Recover();
  // For the daemon's end: stops a running bring-up (which removes what it added), waits for every
  // bring-up and teardown under way, tears the tunnel down and waits for the health checks to end.
  void Shutdown();

 private:
  // One accepted connect and what its bring-up has put on the machine.
  struct Tunnel {
    Tunnel(uint64_t id, std::string serverIP, std::string gateway, bool protect)
        : id(id), serverIP(std::move(serverIP)), gateway(std::move(gateway)), protect(protect) {}

    const uint64_t id;
    const std::string serverIP;
    const std::string gateway;
    const bool protect;
    // A teardown or the shutdown has begun: the bring-up stops at its next step or wait.
    StopSignal cancel;
    // Held across each step that adds something, and by the teardown while it sets `cancel`, so that
    // no step is half done when the teardown starts removing.
    std::mutex stepMu;
    std::shared_ptr<ChildProcess> xray;       // guarded by stepMu
    std::shared_ptr<ChildProcess> tun2socks;  // guarded by stepMu
    std::optional<StopSignal> healthQuit;     // guarded by VpnManager::mu_
    // Wakes the health check at once: fired when one of the tunnel's programs ends (the kernel drops
    // the routes into utun99 with tun2socks, and traffic would go out directly until the next tick),
    // and by the teardown after healthQuit.
    StopSignal healthWake;
    // Fired when its teardown has ended.
    StopSignal tornDown;
  };
  // The failure of a bring-up that stopped because its teardown or the shutdown began.
  static constexpr const char* kCancelled = "connect cancelled: the tunnel is being torn down";

  void broadcastState(TunnelState state, const std::string& reason);
  void startHealthCheck(const std::shared_ptr<Tunnel>& tunnel, StopSignal quit);
  void healthCheck(const std::shared_ptr<Tunnel>& tunnel, StopSignal quit);
  Status isHealthy(Tunnel& tunnel, bool& healthy);
  void endBusy();

  // Bring-up and teardown (tunnel.cpp).
  Status doConnect(const nlohmann::json& config, Tunnel& tunnel);
  // Runs `add` unless the tunnel's teardown has begun, and keeps that teardown waiting meanwhile.
  template <class Add>
  Status addStep(Tunnel& tunnel, Add add);
  // Starts <binDir>/<name> with `args` as one step of `tunnel`, keeps its handle in `slot` (a field of
  // `tunnel`, so that the teardown ends it) and in `started`, and records it in the journal.
  Status startProgram(Tunnel& tunnel, const std::string& name, const std::vector<std::string>& args,
                      std::shared_ptr<ChildProcess>& slot, std::shared_ptr<ChildProcess>& started);
  // The IPv6 rejects and the DNS of every enabled service, after the routes of a protected bring-up.
  Status protectTunnel(Tunnel& tunnel);
  // Sets the DNS of the enabled services that `tunnel` has not looked at yet. An error only when the
  // services cannot be listed.
  Status protectNewServices(Tunnel& tunnel);
  // Takes `tunnel` down (nothing when it is null) and ends the programs by name.
  void cleanup(const std::shared_ptr<Tunnel>& tunnel);
  void takeDown(const TunnelLeftovers& leftovers);

  int64_t durationLocked() const;

  std::mutex mu_;
  TunnelState state_ = TunnelState::Disconnected;
  std::optional<std::chrono::steady_clock::time_point> startAt_;
  std::shared_ptr<Tunnel> tunnel_;
  uint64_t lastTunnelId_ = 0;
  bool shuttingDown_ = false;
  int busy_ = 0;  // bring-ups and teardowns under way
  std::condition_variable idle_;

  const std::string binDir_;
  ClientManager& clients_;
  TunnelJournal journal_;
  DnsGuard dns_{journal_};
  int lockFd_ = -1;  // held for the daemon's life once Recover has it
  // Last, so that it is destroyed first: its tasks use everything above.
  TaskGroup healthChecks_;
};

}  // namespace ostrivel
