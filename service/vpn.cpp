#include "vpn.h"

#include <system_error>
#include <thread>
#include <utility>

#include "ipv4.h"
#include "log.h"
#include "protocol.h"
#include "server.h"

namespace ostrivel {
namespace {

constexpr std::chrono::seconds kHealthCheckInterval{15};

Status checkAddress(const char* field, const std::string& value) {
  if (isDottedDecimalIPv4(value)) return std::nullopt;
  return Error(std::string("invalid ") + field + " \"" + value + "\": not a dotted-decimal IPv4 address");
}

}  // namespace

std::string VpnManager::State() {
  std::lock_guard lock(mu_);
  return state_;
}

int64_t VpnManager::Duration() {
  std::lock_guard lock(mu_);
  return durationLocked();
}

int64_t VpnManager::durationLocked() const {
  if (state_ != kStateConnected || !startAt_) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - *startAt_)
      .count();
}

Status VpnManager::Connect(const nlohmann::json& config, const std::string& serverIP,
                           const std::string& gateway) {
  if (Status err = checkAddress("server_ip", serverIP)) return err;
  if (Status err = checkAddress("gateway", gateway)) return err;
  {
    std::lock_guard lock(mu_);
    if (state_ != kStateDisconnected) return Error("already " + state_);
    state_ = kStateConnecting;
    serverIP_ = serverIP;
    gateway_ = gateway;
  }
  broadcastState(kStateConnecting, "");

  if (Status err = doConnect(config, serverIP, gateway)) {
    cleanup();
    {
      std::lock_guard lock(mu_);
      state_ = kStateDisconnected;
    }
    broadcastState(kStateDisconnected, err->text());
    return err;
  }

  {
    std::lock_guard lock(mu_);
    state_ = kStateConnected;
    startAt_ = std::chrono::steady_clock::now();
  }
  broadcastState(kStateConnected, "");
  startHealthCheck();
  return std::nullopt;
}

void VpnManager::Disconnect() {
  {
    std::lock_guard lock(mu_);
    if (state_ == kStateDisconnected || state_ == kStateDisconnecting) return;
    state_ = kStateDisconnecting;
  }
  broadcastState(kStateDisconnecting, "");
  cleanup();
  {
    std::lock_guard lock(mu_);
    state_ = kStateDisconnected;
    startAt_.reset();
  }
  broadcastState(kStateDisconnected, "");
}

void VpnManager::broadcastState(const std::string& state, const std::string& reason) {
  StateEvent event;
  event.VpnState = state;
  event.Duration = Duration();
  event.Reason = reason;
  clients_.Broadcast(event);
}

void VpnManager::startHealthCheck() {
  StopSignal quit;
  std::optional<StopSignal> previous;
  {
    std::lock_guard lock(mu_);
    previous = std::exchange(healthQuit_, quit);
  }
  // Overlapping bring-ups can both end "connected"; one check is enough, and the earlier one would
  // otherwise no longer be reachable by any teardown.
  if (previous) previous->requestStop();
  try {
    std::thread([this, quit] { healthCheck(quit); }).detach();
  } catch (const std::system_error&) {
    // Out of threads: the tunnel stays up, unwatched, rather than the daemon going down.
  }
}

void VpnManager::healthCheck(StopSignal quit) {
  auto nextTick = std::chrono::steady_clock::now() + kHealthCheckInterval;
  while (true) {
    // Sleeps until the tick or the stop signal, whichever comes first: nothing runs in between.
    if (quit.sleepUntil(nextTick)) return;
    const bool healthy = isHealthy();
    // A teardown that began during the check has already taken the tunnel down; disconnecting now
    // could only hit a tunnel that a later connect is bringing up.
    if (quit.stopRequested()) return;
    if (!healthy) {
      OST_LOG("[VPN] Health check failed, disconnecting");
      Disconnect();
      return;
    }
    // Ticks that fell due during the check are not made up.
    const auto now = std::chrono::steady_clock::now();
    while (nextTick <= now) nextTick += kHealthCheckInterval;
  }
}

bool VpnManager::isHealthy() {
  if (!isProcessRunning("xray") || !isProcessRunning("tun2socks")) return false;
  // Our own programs must still run too: a name match alone could be some other process.
  std::shared_ptr<ChildProcess> xray, tun2socks;
  {
    std::lock_guard lock(mu_);
    xray = xrayCmd_;
    tun2socks = tun2socksCmd_;
  }
  return !(xray && xray->exited()) && !(tun2socks && tun2socks->exited());
}

}  // namespace ostrivel
