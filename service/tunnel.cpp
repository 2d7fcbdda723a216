// The bring-up and teardown of the tunnel: the configuration file, the two outside programs, the
// interface and the routes.
#include <cctype>
#include <thread>
#include <utility>

#include "config_file.h"
#include "log.h"
#include "socket.h"
#include "vpn.h"

namespace ostrivel {
namespace {

using namespace std::chrono_literals;

constexpr const char* kConfigFileName = "vless-config.json";
constexpr uint16_t kSocksPort = 10808;
constexpr const char* kTunName = "utun99";
constexpr const char* kTunAddress = "198.18.0.1";

std::string joinArgs(const std::vector<std::string>& args) {
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ' ';
    out += args[i];
  }
  return out + "]";
}

std::string secondsText(std::chrono::seconds s) { return std::to_string(s.count()) + "s"; }

}  // namespace

Status VpnManager::doConnect(const nlohmann::json& config, const std::string& serverIP,
                             const std::string& gateway) {
  const std::string configPath = binDir_ + "/" + kConfigFileName;
  std::string text;
  if (Status err = encodeConfig(config, text)) return Error::wrap("marshal config: ", *err);
  if (Status err = writeConfigFile(configPath, text)) return Error::wrap("write config: ", *err);

  killProcess("xray");
  killProcess("tun2socks");
  std::this_thread::sleep_for(1s);

  std::shared_ptr<ChildProcess> xray;
  if (Status err = ChildProcess::Start(binDir_ + "/xray", {"run", "-c", configPath}, binDir_, xray)) {
    return Error::wrap("start xray: ", *err);
  }
  {
    std::lock_guard lock(mu_);
    xrayCmd_ = xray;
  }
  OST_LOG("[VPN] xray started (pid=" + std::to_string(xray->pid()) + ")");

  if (Status err = waitForPort(kSocksPort, 20s)) return Error::wrap("socks port: ", *err);
  OST_LOG("[VPN] SOCKS5 port ready");

  std::shared_ptr<ChildProcess> tun2socks;
  if (Status err = ChildProcess::Start(
          binDir_ + "/tun2socks",
          {"-device", kTunName, "-proxy", "socks5://127.0.0.1:10808", "-loglevel", "error", "-mtu", "1400"},
          binDir_, tun2socks)) {
    return Error::wrap("start tun2socks: ", *err);
  }
  {
    std::lock_guard lock(mu_);
    tun2socksCmd_ = tun2socks;
  }
  OST_LOG("[VPN] tun2socks started (pid=" + std::to_string(tun2socks->pid()) + ")");

  if (Status err = waitForTunInterface(kTunName, 15s)) return Error::wrap("tun interface: ", *err);
  OST_LOG("[VPN] utun99 interface ready");

  if (Status err = runCmd("ifconfig", {kTunName, kTunAddress, kTunAddress, "netmask", "255.255.0.0", "up"})) {
    return Error::wrap("set tun ip: ", *err);
  }

  const std::vector<std::vector<std::string>> routes = {
      {"-n", "add", "-host", serverIP, gateway},         {"-n", "add", "-host", "8.8.8.8", gateway},
      {"-n", "add", "-host", "8.8.4.4", gateway},        {"-n", "add", "-net", "0.0.0.0/1", kTunAddress},
      {"-n", "add", "-net", "128.0.0.0/1", kTunAddress},
  };
  for (const auto& args : routes) {
    if (Status err = runCmd("route", args)) {
      OST_LOG("[VPN] route " + joinArgs(args) + ": " + err->text() + " (continuing)");
    }
  }
  OST_LOG("[VPN] Routes configured");
  return std::nullopt;
}

void VpnManager::cleanup() {
  std::optional<StopSignal> quit;
  {
    std::lock_guard lock(mu_);
    quit = std::exchange(healthQuit_, std::nullopt);
  }
  if (quit) quit->requestStop();

  std::string serverIP;
  {
    std::lock_guard lock(mu_);
    serverIP = serverIP_;
  }
  if (!serverIP.empty()) {
    runCmd("route", {"-n", "delete", "-net", "0.0.0.0/1", kTunAddress});
    runCmd("route", {"-n", "delete", "-net", "128.0.0.0/1", kTunAddress});
    runCmd("route", {"-n", "delete", "-host", serverIP});
    runCmd("route", {"-n", "delete", "-host", "8.8.8.8"});
    runCmd("route", {"-n", "delete", "-host", "8.8.4.4"});
  }

  std::shared_ptr<ChildProcess> tun2socks, xray;
  {
    std::lock_guard lock(mu_);
    tun2socks = std::exchange(tun2socksCmd_, nullptr);
    xray = std::exchange(xrayCmd_, nullptr);
  }
  if (tun2socks) tun2socks->Kill();
  if (xray) xray->Kill();
  killProcess("tun2socks");
  killProcess("xray");

  std::lock_guard lock(mu_);
  serverIP_.clear();
  gateway_.clear();
}

Status waitForPort(uint16_t port, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (canConnectLoopback(port, 1s)) return std::nullopt;
    std::this_thread::sleep_for(500ms);
  }
  return Error("port " + std::to_string(port) + " not ready after " + secondsText(timeout));
}

Status waitForTunInterface(const std::string& name, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string output;
    if (!runCmdOutput("ifconfig", {name}, output) && output.find(name) != std::string::npos)
      return std::nullopt;
    std::this_thread::sleep_for(1s);
  }
  return Error("TUN interface " + name + " not ready after " + secondsText(timeout));
}

void killProcess(const std::string& name) { runCmd("pkill", {"-f", name}); }

bool isProcessRunning(const std::string& name) {
  std::string output;
  if (runCmdOutput("pgrep", {"-f", name}, output)) return false;
  for (const unsigned char c : output) {
    if (!std::isspace(c)) return true;
  }
  return false;
}

}  // namespace ostrivel
