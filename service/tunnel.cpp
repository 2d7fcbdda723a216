// The bring-up and teardown of the tunnel: the configuration file, the two outside programs, the
// interface and the routes, and the removal of what a killed daemon left.
#include "tunnel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>
#include <utility>

#include "config_check.h"
#include "config_file.h"
#include "log.h"
#include "process_identity.h"
#include "socket.h"
#include "socket_owner.h"
#include "vpn.h"

namespace ostrivel {
namespace {

using namespace std::chrono_literals;

constexpr const char* kConfigFileName = "vless-config.json";
constexpr const char* kLockFileName = "ostrivel-daemon.lock";
const std::string kSocksAddress = "127.0.0.1:" + std::to_string(kSocksPort);
constexpr const char* kTunName = "utun99";
constexpr const char* kTunAddress = "198.18.0.1";
// Largest state file read back; the real one is a few hundred bytes.
constexpr size_t kMaxStateFileSize = 64 * 1024;
// How long one route command may take before it is killed.
constexpr std::chrono::seconds kRouteTimeout{10};
// While protected, global IPv6 is refused at once (connect() fails with ENETUNREACH), so apps fall back
// to IPv4 in the same attempt; link-local, the LAN's prefix and multicast are more specific and keep
// working.
const std::vector<std::string> kIpv6Rejects = {"::/1", "8000::/1"};

bool isNetRoute(const std::string& destination) { return destination.find('/') != std::string::npos; }
bool isIpv6Route(const std::string& destination) { return destination.find(':') != std::string::npos; }

// The routes of a bring-up, in the order they are added: the server, 8.8.8.8 and 8.8.4.4 stay on the old
// gateway, the two halves of the address space go into the tunnel.
std::vector<std::string> routeDestinations(const std::string& serverIP) {
  return {serverIP, "8.8.8.8", "8.8.4.4", "0.0.0.0/1", "128.0.0.0/1"};
}

std::vector<std::string> addRouteArgs(const std::string& destination, const std::string& gateway) {
  if (isIpv6Route(destination)) return {"-n", "add", "-inet6", destination, "::1", "-reject"};
  if (isNetRoute(destination)) return {"-n", "add", "-net", destination, kTunAddress};
  return {"-n", "add", "-host", destination, gateway};
}

std::vector<std::string> deleteRouteArgs(const std::string& destination) {
  if (isIpv6Route(destination)) return {"-n", "delete", "-inet6", destination};
  if (isNetRoute(destination)) return {"-n", "delete", "-net", destination, kTunAddress};
  return {"-n", "delete", "-host", destination};
}

// The teardown's order: the IPv6 rejects, the routes into the tunnel, then the host routes.
std::vector<std::string> teardownOrder(std::vector<std::string> destinations) {
  const auto ipv4 = std::stable_partition(destinations.begin(), destinations.end(), isIpv6Route);
  std::stable_partition(ipv4, destinations.end(), isNetRoute);
  return destinations;
}

// A route command, failed as macOS reports it (on standard error, with exit status 0).
Status runRoute(const std::vector<std::string>& args) {
  CommandResult result;
  if (Status err = runCmdCapture("route", args, kRouteTimeout, result)) return err;
  return commandFailure(result);
}

std::string joinArgs(const std::vector<std::string>& args) {
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ' ';
    out += args[i];
  }
  return out + "]";
}

std::string secondsText(std::chrono::seconds s) { return std::to_string(s.count()) + "s"; }

// The state file's text; nothing when there is none. Read without following a link or waiting on a
// FIFO.
Status readStateFile(const std::string& path, std::optional<std::string>& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return Error::fromErrno(errno);
  }
  std::string out;
  char buf[4096];
  Status result;
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      if (out.size() > kMaxStateFileSize) {
        result = Error("larger than " + std::to_string(kMaxStateFileSize) + " bytes");
        break;
      }
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result = Error::fromErrno(errno);
      break;
    }
  }
  ::close(fd);
  if (!result) text = std::move(out);
  return result;
}

}  // namespace

template <class Add>
Status VpnManager::addStep(Tunnel& tunnel, Add add) {
  std::lock_guard step(tunnel.stepMu);
  if (tunnel.cancel.stopRequested()) return Error(kCancelled);
  return add();
}

Status VpnManager::startProgram(Tunnel& tunnel, const std::string& name, const std::vector<std::string>& args,
                                std::shared_ptr<ChildProcess>& slot, std::shared_ptr<ChildProcess>& started) {
  if (Status err = addStep(tunnel, [&]() -> Status {
        // The end of either program is noticed at once, not at the next health check.
        if (Status err = ChildProcess::Start(binDir_ + "/" + name, args, binDir_, started,
                                             [wake = tunnel.healthWake]() mutable { wake.requestStop(); })) {
          return Error::wrap("start " + name + ": ", *err);
        }
        slot = started;
        journal_.programStarted(tunnel.id, name, started->pid());
        return std::nullopt;
      })) {
    return err;
  }
  OST_LOG("[VPN] " + name + " started (pid=" + std::to_string(started->pid()) + ")");
  return std::nullopt;
}

Status VpnManager::doConnect(const nlohmann::json& config, Tunnel& tunnel) {
  const std::string configPath = binDir_ + "/" + kConfigFileName;
  std::string text;
  const nlohmann::json written = tunnel.protect ? pinServerAddress(config, tunnel.serverIP) : config;
  if (Status err = encodeConfig(written, text)) return Error::wrap("marshal config: ", *err);
  if (Status err = writeConfigFile(configPath, text)) return Error::wrap("write config: ", *err);

  killProcess("xray");
  killProcess("tun2socks");
  if (tunnel.cancel.sleepUntil(std::chrono::steady_clock::now() + 1s)) return Error(kCancelled);

  // Whoever listens on the port now would get tun2socks' traffic once xray fails to bind it.
  if (canConnectLoopback(kSocksPort, 1s)) return socksPortHeld();
  std::shared_ptr<ChildProcess> xray;
  if (Status err = startProgram(tunnel, "xray", {"run", "-c", configPath}, tunnel.xray, xray)) return err;

  if (Status err = waitForPort(kSocksPort, 20s, tunnel.cancel)) {
    return tunnel.cancel.stopRequested() ? Error(kCancelled) : Error::wrap("socks port: ", *err);
  }
  // The port answers; it must be our xray that does.
  if (!holdsSocksPort(*xray)) return socksPortHeld();
  OST_LOG("[VPN] SOCKS5 port ready");

  std::shared_ptr<ChildProcess> tun2socks;
  if (Status err = startProgram(
          tunnel, "tun2socks",
          {"-device", kTunName, "-proxy", "socks5://" + kSocksAddress, "-loglevel", "error", "-mtu", "1400"},
          tunnel.tun2socks, tun2socks)) {
    return err;
  }

  if (Status err = waitForTunInterface(kTunName, 15s, tunnel.cancel)) {
    return tunnel.cancel.stopRequested() ? Error(kCancelled) : Error::wrap("tun interface: ", *err);
  }
  OST_LOG("[VPN] utun99 interface ready");

  if (Status err = addStep(tunnel, [&]() -> Status {
        if (Status err =
                runCmd("ifconfig", {kTunName, kTunAddress, kTunAddress, "netmask", "255.255.0.0", "up"})) {
          return Error::wrap("set tun ip: ", *err);
        }
        return std::nullopt;
      })) {
    return err;
  }

  // Recorded before the first is added; a route that was never added is then only deleted in vain,
  // as the teardown does anyway.
  const auto destinations = routeDestinations(tunnel.serverIP);
  if (Status err = addStep(tunnel, [&]() -> Status {
        journal_.routesBegun(tunnel.id, destinations);
        return std::nullopt;
      })) {
    return err;
  }
  for (const auto& destination : destinations) {
    const auto args = addRouteArgs(destination, tunnel.gateway);
    Status failed;
    if (Status err = addStep(tunnel, [&]() -> Status {
          failed = runRoute(args);
          return std::nullopt;
        })) {
      return err;
    }
    if (failed) OST_LOG("[VPN] route " + joinArgs(args) + ": " + failed->text() + " (continuing)");
  }
  OST_LOG("[VPN] Routes configured");
  if (tunnel.protect) return protectTunnel(tunnel);
  return std::nullopt;
}

Status VpnManager::protectTunnel(Tunnel& tunnel) {
  for (const auto& destination : kIpv6Rejects) {
    const auto args = addRouteArgs(destination, "");
    Status failed;
    if (Status err = addStep(tunnel, [&]() -> Status {
          journal_.routesBegun(tunnel.id, {destination});
          failed = runRoute(args);
          return std::nullopt;
        })) {
      return err;
    }
    if (!failed) continue;
    // Already there: left by a run not yet recovered, or another VPN's; IPv6 is blocked either way.
    if (!failed->text().ends_with("File exists")) return Error::wrap("protect: route " + joinArgs(args) + ": ", *failed);
    OST_LOG("[VPN] route " + joinArgs(args) + ": " + failed->text() + " (continuing)");
  }
  if (Status err = protectNewServices(tunnel)) {
    return tunnel.cancel.stopRequested() ? Error(kCancelled) : Error::wrap("protect: network services: ", *err);
  }
  OST_LOG("[VPN] DNS set");
  return std::nullopt;
}

Status VpnManager::protectNewServices(Tunnel& tunnel) {
  std::vector<std::string> services;
  if (Status err = dns_.unseenServices(tunnel.id, services)) return err;
  for (const auto& service : services) {
    if (Status err = addStep(tunnel, [&]() -> Status {
          dns_.protect(tunnel.id, service);
          return std::nullopt;
        })) {
      return err;
    }
  }
  return std::nullopt;
}

void VpnManager::cleanup(const std::shared_ptr<Tunnel>& tunnel) {
  std::shared_ptr<ChildProcess> tun2socks, xray;
  if (tunnel) {
    std::optional<StopSignal> quit;
    {
      std::lock_guard lock(mu_);
      quit = std::exchange(tunnel->healthQuit, std::nullopt);
    }
    if (quit) quit->requestStop();
    tunnel->healthWake.requestStop();
    {
      // Waits out a step under way; after this the bring-up adds nothing more.
      std::lock_guard step(tunnel->stepMu);
      tunnel->cancel.requestStop();
      tun2socks = std::exchange(tunnel->tun2socks, nullptr);
      xray = std::exchange(tunnel->xray, nullptr);
    }
    auto destinations = routeDestinations(tunnel->serverIP);
    if (tunnel->protect) {
      // The user's DNS first, while the tunnel still carries ours.
      dns_.release(tunnel->id);
      destinations.insert(destinations.end(), kIpv6Rejects.begin(), kIpv6Rejects.end());
    }
    // Every route of the table, added or not.
    for (const auto& destination : teardownOrder(destinations)) runRoute(deleteRouteArgs(destination));
  }
  if (tun2socks) tun2socks->Kill();
  if (xray) xray->Kill();
  killProcess("tun2socks");
  killProcess("xray");
  if (tunnel) {
    journal_.forget(tunnel->id);
    tunnel->tornDown.requestStop();
  }
}

void VpnManager::Recover() {
  // A daemon of the same folder that still runs owns what the state file describes.
  lockFd_ = ::open((binDir_ + "/" + kLockFileName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return;

  const std::string& path = journal_.path();
  std::optional<std::string> text;
  TunnelLeftovers leftovers;
  Status err = readStateFile(path, text);
  if (!err && !text) return;  // the normal start
  if (!err) err = parseLeftovers(*text, leftovers);
  if (err) {
    OST_LOG("[VPN] Ignoring damaged state file " + path + ": " + err->text());
    ::unlink(path.c_str());
    return;
  }
  std::string what = std::to_string(leftovers.routes.size()) + " routes, " +
                     std::to_string(leftovers.programs.size()) + " programs";
  if (!leftovers.dns.empty()) what += ", " + std::to_string(leftovers.dns.size()) + " DNS settings";
  OST_LOG("[VPN] Taking down what an earlier run left: " + what);
  takeDown(leftovers);
}

void VpnManager::takeDown(const TunnelLeftovers& leftovers) {
  // Journaled again, as an owner of their own (bring-ups count from 1), so that the file lists what
  // is still out there whenever this is cut short; DNS settings that cannot be restored now stay in it.
  constexpr uint64_t kLeftovers = 0;
  journal_.routesBegun(kLeftovers, leftovers.routes);
  for (const auto& program : leftovers.programs) journal_.programStarted(kLeftovers, program.name, program.pid);
  dns_.restoreLeftovers(leftovers.dns);
  for (const auto& destination : teardownOrder(leftovers.routes)) runRoute(deleteRouteArgs(destination));
  for (const auto& program : leftovers.programs) {
    if (runsProgram(program.pid, binDir_ + "/" + program.name)) ::kill(program.pid, SIGKILL);
  }
  journal_.forget(kLeftovers);
}

Error socksPortHeld() {
  return Error::wrap("socks port: ", Error(kSocksAddress + " is held by another program"));
}

bool holdsSocksPort(const ChildProcess& xray) {
  // In this order: once the program's exit has been collected, its pid may name another process.
  return socket_owner::listensOn(xray.pid(), kSocksPort) && !xray.exited();
}

Status waitForPort(uint16_t port, std::chrono::seconds timeout, const StopSignal& stop) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A program that has just started opens its port within moments, so the first tries follow each
  // other closely (a try costs one loopback connection); the pause then grows to half a second.
  std::chrono::milliseconds pause = 1ms;
  while (std::chrono::steady_clock::now() < deadline) {
    if (canConnectLoopback(port, 1s)) return std::nullopt;
    if (stop.sleepUntil(std::chrono::steady_clock::now() + pause)) break;
    pause = std::min<std::chrono::milliseconds>(pause * 2, 500ms);
  }
  return Error("port " + std::to_string(port) + " not ready after " + secondsText(timeout));
}

Status waitForTunInterface(const std::string& name, std::chrono::seconds timeout, const StopSignal& stop) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string output;
    if (!runCmdOutput("ifconfig", {name}, output) && output.find(name) != std::string::npos)
      return std::nullopt;
    if (stop.sleepUntil(std::chrono::steady_clock::now() + 1s)) break;
  }
  return Error("TUN interface " + name + " not ready after " + secondsText(timeout));
}

void killProcess(const std::string& name) { runCmd("pkill", {"-f", name}); }

Status isProcessRunning(const std::string& name, bool& running) {
  std::string output;
  int exitStatus = 0;
  if (Status err = runCmdExitStatus("pgrep", {"-f", name}, output, exitStatus)) return err;
  // 1 is "no process matched"; anything above is pgrep's own failure.
  if (exitStatus > 1) return Error("pgrep: exit status " + std::to_string(exitStatus));
  running = exitStatus == 0 &&
            std::any_of(output.begin(), output.end(), [](unsigned char c) { return !std::isspace(c); });
  return std::nullopt;
}

}  // namespace ostrivel
