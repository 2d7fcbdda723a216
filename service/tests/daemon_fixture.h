#pragma once

// Runs the real ostrivel-daemon from a temporary binDir that also holds the simulated xray and
// tun2socks (as symbolic links: the daemon takes its directory from the path it was started by), with
// a private simulation state directory, and talks to it on 127.0.0.1:23580 like a client.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config_cases.h"
#include "sim_platform.h"

extern char** environ;

namespace daemon_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Call = sim::SimPlatform::Call;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

template <class F>
bool eventually(F condition, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// One client connection with line reading and time-outs.
class Client {
 public:
  explicit Client(uint16_t port = 23580) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

  bool sendRaw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool send(const std::string& line) { return sendRaw(line + "\n"); }
  // Whether the daemon has taken this client in: it answers a ping only once it reads the
  // connection, and from then on every state event reaches the client too.
  bool joined() {
    return send(R"({"type":"ping","id":"joined"})") &&
           readLine() == std::optional<std::string>(R"({"type":"response","id":"joined","success":true})");
  }

  // The next line without its line feed; nothing when none came in time or the daemon closed.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || eof_) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        eof_ = true;
      } else {
        buffer_.append(buf, static_cast<size_t>(n));
      }
    }
  }
  // True when the daemon closed the connection (without sending anything more) within `timeout`.
  bool closedByPeer(std::chrono::milliseconds timeout = 10s) {
    const auto line = readLine(timeout);
    return !line && eof_ && buffer_.empty();
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool eof_ = false;
  std::string buffer_;
};

// A listener on 127.0.0.1:`port` held by the test process: another program, as far as the daemon can
// tell. The kernel completes connections to it without an accept.
class Stranger {
 public:
  explicit Stranger(uint16_t port = 10808) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 64) == 0;
  }
  ~Stranger() { ::close(fd_); }
  Stranger(const Stranger&) = delete;
  Stranger& operator=(const Stranger&) = delete;

  bool listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

inline std::string event(const std::string& state) {
  return R"({"type":"stateChanged","vpn_state":")" + state + R"("})";
}

class DaemonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ostrivel-daemon-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    binDir_ = root_ / "bin";
    fs::create_directories(binDir_);
    const char* built = std::getenv("OSTRIVEL_BIN_DIR");
    ASSERT_NE(built, nullptr) << "OSTRIVEL_BIN_DIR is not set";
    fs::create_symlink(fs::path(built) / "ostrivel-daemon", binDir_ / "ostrivel-daemon");
    fs::create_symlink(sim::SimPlatform::binDir() / "xray", binDir_ / "xray");
    fs::create_symlink(sim::SimPlatform::binDir() / "tun2socks", binDir_ / "tun2socks");
  }

  void TearDown() override {
    if (pid_ > 0) stop(SIGKILL);
    sim_.stopAll();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Starts the daemon with `args` and returns its pid; its standard output and error go to files.
  pid_t spawnDaemon(std::vector<std::string> args, const fs::path& exe) {
    args.insert(args.begin(), exe.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (root_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? pid : -1;
  }

  // Runs the daemon to its end and gives its exit status.
  int runToEnd(std::vector<std::string> args) {
    const pid_t pid = spawnDaemon(std::move(args), binDir_ / "ostrivel-daemon");
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Starts "ostrivel-daemon run" and waits until it listens. Another worktree's daemon may hold the
  // port for a moment; the start is then tried again.
  void start() {
    startWatching([this] { return log(); });
  }

  // Like start, for a daemon whose log entries show in `entries`.
  void startWatching(const std::function<std::string()>& entries) {
    const fs::path logPath = binDir_ / "ostrivel-daemon.log";
    const std::optional<std::string> logBefore =
        fs::is_regular_file(logPath) ? std::optional(readFile(logPath)) : std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < deadline) {
      pid_ = spawnDaemon({"run"}, binDir_ / "ostrivel-daemon");
      ASSERT_GT(pid_, 0);
      int status = 0;
      bool ended = false;
      const bool settled = eventually([&] {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) ended = true;
        return ended || entries().find("[Server] Listening on 127.0.0.1:23580") != std::string::npos;
      });
      ASSERT_TRUE(settled) << "daemon neither listened nor ended:\n" << entries();
      if (!ended) return;
      pid_ = -1;
      ASSERT_NE(entries().find("Address already in use"), std::string::npos) << entries();
      // The failed attempt's entries go; what the log held before it stays.
      if (logBefore) {
        std::ofstream(logPath, std::ios::binary | std::ios::trunc) << *logBefore;
      } else if (fs::is_regular_file(logPath)) {
        fs::remove(logPath);
      }
      std::this_thread::sleep_for(1s);
    }
    FAIL() << "port 23580 stayed busy";
  }

  // Sends `sig` and gives the exit status (-1 when it did not end normally).
  int stop(int sig = SIGTERM) {
    ::kill(pid_, sig);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string log() const { return readFile(binDir_ / "ostrivel-daemon.log"); }
  std::string output() const { return readFile(root_ / "stdout"); }
  std::string errors() const { return readFile(root_ / "stderr"); }
  bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }
  size_t logCount(const std::string& text) const {
    const std::string all = log();
    size_t n = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }

  // The recorded calls without the interface probes, whose number and place among the calls of the
  // starting tun2socks depend on timing.
  std::vector<Call> calls() const {
    std::vector<Call> out;
    for (auto& c : sim_.calls()) {
      if (c != Call{"ifconfig", "utun99"}) out.push_back(c);
    }
    return out;
  }

  // A configuration of the shape the app builds, the only one the daemon runs.
  static nlohmann::json appConfig() { return config_cases::appShapedConfig(); }

  static std::string connectRequest(const std::string& id, const std::string& serverIP = "203.0.113.7",
                                    const std::string& gateway = "192.168.1.1") {
    return R"({"type":"connect","config":)" + appConfig().dump() + R"(,"server_ip":")" + serverIP +
           R"(","gateway":")" + gateway + R"(","id":")" + id + R"("})";
  }

  // The calls of a full bring-up, in order, without the interface probes.
  std::vector<Call> bringUpCalls(const std::string& serverIP = "203.0.113.7",
                                 const std::string& gateway = "192.168.1.1") const {
    return {
        {"pkill", "-f", "xray"},
        {"pkill", "-f", "tun2socks"},
        {"xray", "run", "-c", (binDir_ / "vless-config.json").string()},
        {"tun2socks", "-device", "utun99", "-proxy", "socks5://127.0.0.1:10808", "-loglevel", "error", "-mtu",
         "1400"},
        {"ifconfig", "utun99", "198.18.0.1", "198.18.0.1", "netmask", "255.255.0.0", "up"},
        {"route", "-n", "add", "-host", serverIP, gateway},
        {"route", "-n", "add", "-host", "8.8.8.8", gateway},
        {"route", "-n", "add", "-host", "8.8.4.4", gateway},
        {"route", "-n", "add", "-net", "0.0.0.0/1", "198.18.0.1"},
        {"route", "-n", "add", "-net", "128.0.0.0/1", "198.18.0.1"},
    };
  }
  static std::vector<Call> teardownCalls(const std::string& serverIP = "203.0.113.7") {
    std::vector<Call> out;
    if (!serverIP.empty()) {
      out = {
          {"route", "-n", "delete", "-net", "0.0.0.0/1", "198.18.0.1"},
          {"route", "-n", "delete", "-net", "128.0.0.0/1", "198.18.0.1"},
          {"route", "-n", "delete", "-host", serverIP},
          {"route", "-n", "delete", "-host", "8.8.8.8"},
          {"route", "-n", "delete", "-host", "8.8.4.4"},
      };
    }
    out.push_back({"pkill", "-f", "tun2socks"});
    out.push_back({"pkill", "-f", "xray"});
    return out;
  }

  // The pid the daemon last logged for a started program ("[VPN] tun2socks started (pid=123)").
  int loggedPid(const std::string& program) const {
    const std::string all = log();
    const std::regex re("\\[VPN\\] " + program + " started \\(pid=(\\d+)\\)");
    int pid = -1;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), re); it != std::sregex_iterator(); ++it) {
      pid = std::stoi((*it)[1]);
    }
    return pid;
  }

  // Children of the daemon that have ended without their exit being collected.
  std::vector<int> zombieChildren() const {
    std::vector<int> zombies;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = readFile(entry.path() / "stat");
      const auto close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state = 0;
      int ppid = 0;
      rest >> state >> ppid;
      if (ppid == pid_ && state == 'Z') zombies.push_back(std::stoi(name));
    }
    return zombies;
  }

  sim::SimPlatform sim_;
  fs::path root_;
  fs::path binDir_;
  pid_t pid_ = -1;
};

// A daemon that runs from the start of each test and must exit cleanly at its end.
class RunningDaemonTest : public DaemonTest {
 protected:
  void SetUp() override {
    DaemonTest::SetUp();
    start();
  }
  void TearDown() override {
    if (pid_ > 0) {
      EXPECT_EQ(stop(), 0);
    }
    DaemonTest::TearDown();
  }
};

template <class T>
std::vector<T> concat(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace daemon_test
