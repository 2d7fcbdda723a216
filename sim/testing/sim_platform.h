#pragma once

// Test fixture for the simulated macOS platform: a private state directory that the stand-ins in
// sim/bin record into and take their instructions from. The constructor exports it as
// OSTRIVEL_SIM_STATE, so every process a test starts afterwards inherits it; the destructor kills,
// by pid, whatever the simulation started, and removes the directory.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

class SimPlatform {
 public:
  using Call = std::vector<std::string>;

  SimPlatform() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ostrivel-sim-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    state_ = tmpl;
    setenv("OSTRIVEL_SIM_STATE", state_.c_str(), 1);
  }
  ~SimPlatform() {
    stopAll();
    unsetenv("OSTRIVEL_SIM_STATE");
    std::error_code ec;
    std::filesystem::remove_all(state_, ec);
  }
  SimPlatform(const SimPlatform&) = delete;
  SimPlatform& operator=(const SimPlatform&) = delete;

  // sim/bin, where the stand-ins live (tests put it first on PATH through CTest).
  static std::filesystem::path binDir() {
    const char* dir = std::getenv("OSTRIVEL_SIM_DIR");
    return std::filesystem::path(dir ? dir : "sim") / "bin";
  }

  const std::filesystem::path& stateDir() const { return state_; }

  // Every recorded call in order, each as argv with the tool's base name first.
  std::vector<Call> calls() const {
    std::vector<Call> out;
    std::ifstream in(state_ / "calls.log");
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) out.push_back(nlohmann::json::parse(line).get<Call>());
    }
    return out;
  }
  std::vector<Call> calls(const std::string& tool) const {
    std::vector<Call> out;
    for (auto& c : calls()) {
      if (!c.empty() && c[0] == tool) out.push_back(c);
    }
    return out;
  }

  // Makes calls of `tool` whose blank-joined arguments contain `pattern` fail ("*": every call).
  void failOn(const std::string& tool, const std::string& pattern = "*") const {
    std::filesystem::create_directories(state_ / "fail");
    std::ofstream(state_ / "fail" / tool, std::ios::app) << pattern << "\n";
  }
  void clearFailures() const { std::filesystem::remove_all(state_ / "fail"); }

  // xray_no_listen, tun2socks_no_device, no_gateway, osascript_cancel.
  void setFlag(const std::string& name, bool on = true) const {
    if (on) {
      std::ofstream(state_ / name).flush();
    } else {
      std::filesystem::remove(state_ / name);
    }
  }
  void setGateway(const std::string& ip) const { std::ofstream(state_ / "gateway") << ip; }
  // An interface that some other program left behind.
  void addInterface(const std::string& name) const {
    std::filesystem::create_directories(state_ / "interfaces");
    std::ofstream(state_ / "interfaces" / name).flush();
  }
  // The network services networksetup knows, as network/services.json holds them:
  // [{"name":"Wi-Fi","enabled":true,"dns":["192.168.1.1"]}, ...]. Setting them stands for the user
  // (or a plugged-in adapter) changing them, at any moment.
  void setServices(const nlohmann::json& services) const {
    std::filesystem::create_directories(state_ / "network");
    const auto path = state_ / "network" / "services.json";
    std::ofstream(path.string() + ".new") << services.dump();
    std::filesystem::rename(path.string() + ".new", path);
  }
  nlohmann::json services() const { return readJson(state_ / "network" / "services.json", nullptr); }
  // The simulated routing table: [{"destination":"::/1","gateway":"::1","flags":["inet6","reject"]}, ...].
  nlohmann::json routes() const { return readJson(state_ / "routes.json", nlohmann::json::array()); }

  // Probes by the test itself, not recorded, so calls() stays about the code under test.
  bool interfaceExists(const std::string& name) const {
    return std::system(quiet("ifconfig " + name + " >/dev/null 2>&1").c_str()) == 0;
  }
  // Pids of the simulation's live processes whose command line contains `name` (as pgrep -f).
  std::vector<int> running(const std::string& name) const {
    std::vector<int> pids;
    if (FILE* p = popen(quiet("pgrep -f '" + name + "' 2>/dev/null").c_str(), "r")) {
      for (int pid; fscanf(p, "%d", &pid) == 1;) pids.push_back(pid);
      pclose(p);
    }
    return pids;
  }

  // Kills, by pid, every process the simulation started or registered in this state directory.
  void stopAll() const {
    int rc = std::system(quiet("simctl stop-all").c_str());
    (void)rc;  // teardown goes on regardless
  }

 private:
  static nlohmann::json readJson(const std::filesystem::path& path, nlohmann::json missing) {
    std::ifstream in(path);
    if (!in) return missing;
    return nlohmann::json::parse(in);
  }
  static std::string quiet(const std::string& command) {
    return "OSTRIVEL_SIM_NO_RECORD=1 " + (binDir() / command).string();
  }

  std::filesystem::path state_;
};

}  // namespace sim
