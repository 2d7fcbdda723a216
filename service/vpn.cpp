#include "vpn.h"

#include <unistd.h>

#include <utility>

#include "client_manager.h"
#include "config_check.h"
#include "ipv4.h"
#include "log.h"
#include "protocol.h"
#include "tunnel.h"

namespace ostrivel {
namespace {

constexpr std::chrono::seconds kHealthCheckInterval{15};
constexpr const char* kStateFileName = "ostrivel-daemon.state";

Status checkAddress(const char* field, const std::string& value) {
  if (isDottedDecimalIPv4(value)) return std::nullopt;
  return Error(std::string("invalid ") + field + " \"" + value + "\": not a dotted-decimal IPv4 address");
}

}  // namespace

VpnManager::VpnManager(std::string binDir, ClientManager& clients)
    : binDir_(std::move(binDir)), clients_(clients), journal_(binDir_ + "/" + kStateFileName) {}

VpnManager::~VpnManager() {
  healthChecks_.joinAll();
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::string VpnManager::State() {
  std::lock_guard lock(mu_);
  return stateText(state_);
}

int64_t VpnManager::Duration() {
  std::lock_guard lock(mu_);
  return durationLocked();
}

int64_t VpnManager::durationLocked() const {
  if (state_ != TunnelState::Connected || !startAt_) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - *startAt_)
      .count();
}

void VpnManager::endBusy() {
  {
    std::lock_guard lock(mu_);
    --busy_;
  }
  idle_.notify_all();
}

Status VpnManager::Connect(const nlohmann::json& config, const std::string& serverIP,
                           const std::string& gateway, bool protect) {
  if (Status err = checkAddress("server_ip", serverIP)) return err;
  if (Status err = checkAddress("gateway", gateway)) return err;
  if (Status err = checkConfig(config)) return Error::wrap("invalid config: ", *err);
  std::shared_ptr<Tunnel> tunnel;
  {
    std::lock_guard lock(mu_);
    if (state_ != TunnelState::Disconnected) return Error(std::string("already ") + stateText(state_));
    state_ = TunnelState::Connecting;
    tunnel = std::make_shared<Tunnel>(++lastTunnelId_, serverIP, gateway, protect);
    // Too late to bring anything up: the bring-up stops at its first step.
    if (shuttingDown_) tunnel->cancel.requestStop();
    tunnel_ = tunnel;
    ++busy_;
  }
  struct Busy {
    VpnManager& vpn;
    ~Busy() { vpn.endBusy(); }
  } busy{*this};
  broadcastState(TunnelState::Connecting, "");

  Status err = doConnect(config, *tunnel);
  std::optional<StopSignal> healthQuit;
  if (!err) {
    std::lock_guard lock(mu_);
    if (tunnel_ == tunnel) {
      state_ = TunnelState::Connected;
      startAt_ = std::chrono::steady_clock::now();
      healthQuit = tunnel->healthQuit = StopSignal();
    } else {
      // A teardown took it down right after its last step.
      err = Error(kCancelled);
    }
  }
  if (err) {
    std::shared_ptr<Tunnel> own;
    {
      std::lock_guard lock(mu_);
      if (tunnel_ == tunnel) own = std::exchange(tunnel_, nullptr);
    }
    // Whoever took it first is removing what it added and sets the state when done (by then a
    // later connect may be under way); the outcome is told once that removal has ended.
    if (!own) tunnel->tornDown.wait();
    cleanup(own);
    if (own) {
      std::lock_guard lock(mu_);
      state_ = TunnelState::Disconnected;
    }
    broadcastState(TunnelState::Disconnected, err->text());
    return err;
  }

  broadcastState(TunnelState::Connected, "");
  startHealthCheck(tunnel, *healthQuit);
  return std::nullopt;
}

void VpnManager::Disconnect() {
  std::shared_ptr<Tunnel> tunnel;
  {
    std::lock_guard lock(mu_);
    if (state_ == TunnelState::Disconnected || state_ == TunnelState::Disconnecting) return;
    state_ = TunnelState::Disconnecting;
    tunnel = std::exchange(tunnel_, nullptr);
    ++busy_;
  }
  broadcastState(TunnelState::Disconnecting, "");
  cleanup(tunnel);
  {
    std::lock_guard lock(mu_);
    state_ = TunnelState::Disconnected;
    startAt_.reset();
  }
  broadcastState(TunnelState::Disconnected, "");
  endBusy();
}

void VpnManager::Shutdown() {
  std::shared_ptr<Tunnel> tunnel;
  {
    std::lock_guard lock(mu_);
    shuttingDown_ = true;
    tunnel = tunnel_;
  }
  if (tunnel) {
    std::lock_guard step(tunnel->stepMu);
    tunnel->cancel.requestStop();
  }
  {
    std::unique_lock lock(mu_);
    idle_.wait(lock, [this] { return busy_ == 0; });
  }
  Disconnect();
  healthChecks_.joinAll();
}

void VpnManager::broadcastState(TunnelState state, const std::string& reason) {
  StateEvent event;
  event.VpnState = stateText(state);
  event.Duration = Duration();
  event.Reason = reason;
  clients_.Broadcast(event);
}

void VpnManager::startHealthCheck(const std::shared_ptr<Tunnel>& tunnel, StopSignal quit) {
  // Without a thread the tunnel stays up, unwatched, rather than the daemon going down.
  healthChecks_.start([this, tunnel, quit] { healthCheck(tunnel, quit); });
}

void VpnManager::healthCheck(const std::shared_ptr<Tunnel>& tunnel, StopSignal quit) {
  auto nextTick = std::chrono::steady_clock::now() + kHealthCheckInterval;
  while (true) {
    // Sleeps until the tick or a wake, whichever comes first: nothing runs in between. The teardown
    // fires `quit` before it wakes this task.
    const bool woken = tunnel->healthWake.sleepUntil(nextTick);
    if (quit.stopRequested()) return;
    if (woken) {
      std::string ended = "xray";
      {
        std::lock_guard step(tunnel->stepMu);
        if (tunnel->tun2socks && tunnel->tun2socks->exited()) ended = "tun2socks";
      }
      OST_LOG("[VPN] " + ended + " ended, disconnecting");
      Disconnect();
      return;
    }
    bool healthy = true;
    const Status err = isHealthy(*tunnel, healthy);
    // A teardown that began during the check has already taken the tunnel down; disconnecting now
    // could only hit a tunnel that a later connect is bringing up.
    if (quit.stopRequested()) return;
    if (err) {
      // Out of descriptors or processes for a moment says nothing about the tunnel.
      OST_LOG("[VPN] Health check could not run: " + err->text());
    } else if (!healthy) {
      OST_LOG("[VPN] Health check failed, disconnecting");
      Disconnect();
      return;
    } else if (tunnel->protect) {
      // A service that came up meanwhile (USB Ethernet, tethering) would otherwise resolve outside.
      if (Status err = protectNewServices(*tunnel)) OST_LOG("[VPN] DNS check could not run: " + err->text());
    }
    // Ticks that fell due during the check are not made up.
    const auto now = std::chrono::steady_clock::now();
    while (nextTick <= now) nextTick += kHealthCheckInterval;
  }
}

Status VpnManager::isHealthy(Tunnel& tunnel, bool& healthy) {
  bool running = false;
  if (Status err = isProcessRunning("xray", running)) return err;
  if (running) {
    if (Status err = isProcessRunning("tun2socks", running)) return err;
  }
  std::shared_ptr<ChildProcess> xray, tun2socks;
  {
    std::lock_guard step(tunnel.stepMu);
    xray = tunnel.xray;
    tun2socks = tunnel.tun2socks;
  }
  // Our own programs must still run too, a name match alone could be some other process, and the
  // proxy port must still be our xray's: anyone else there would see every connection in clear.
  healthy = running && xray && holdsSocksPort(*xray) && tun2socks && !tun2socks->exited();
  return std::nullopt;
}

}  // namespace ostrivel
