// Figures of the real ostrivel-daemon on loopback: ping latency against a bare line-echo server, the
// time a state event takes to reach 1, 16 and 64 clients, memory idle and with 64 clients, the
// overhead of a connect beyond its fixed 1 s pause, connect and new-client ping times with 0, 4 and 62
// clients that stopped reading, the peak memory under a flood of 1,000 clients each holding a 1 MiB
// partial line, and CPU use while idle.
//
// It runs the daemon from a temporary directory with instant stand-ins for xray, tun2socks, ifconfig,
// route, pkill and pgrep (bench_standin; the tools first on PATH), so nothing touches the machine's
// network settings. It needs the ports 23580 and 10808. With --quick every figure is taken once, in a
// few seconds, so that a benchmark that no longer runs shows in the test run.
//
//   build/bin/daemon_bench [--quick] [path/to/ostrivel-daemon]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config_cases.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The daemon under test, ended when the bench fails so that a failed run leaves nothing behind.
pid_t daemonPid = -1;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "daemon_bench: %s\n", what.c_str());
  if (daemonPid > 0) {
    ::kill(daemonPid, SIGKILL);
    ::waitpid(daemonPid, nullptr, 0);
  }
  std::exit(1);
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in a = loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// A blocking line connection.
class Line {
 public:
  explicit Line(int fd) : fd_(fd) {}
  void send(const std::string& s) {
    if (::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(s.size())) die("send failed");
  }
  std::string read() {
    while (true) {
      if (const auto nl = buf_.find('\n'); nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      char tmp[4096];
      const ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
      if (n <= 0) die("connection closed");
      buf_.append(tmp, static_cast<size_t>(n));
    }
  }
  // Reads lines until one contains `text`.
  std::string readUntil(const std::string& text) {
    while (true) {
      std::string line = read();
      if (line.find(text) != std::string::npos) return line;
    }
  }

 private:
  int fd_;
  std::string buf_;
};

struct Daemon {
  pid_t pid = -1;
  fs::path root;

  long rssKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }
  // User plus system CPU time so far, in clock ticks.
  long cpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::string rest = stat.substr(stat.rfind(')') + 2);
    std::vector<std::string> fields;
    for (size_t at = 0; at < rest.size();) {
      const size_t sp = rest.find(' ', at);
      fields.push_back(rest.substr(at, sp - at));
      if (sp == std::string::npos) break;
      at = sp + 1;
    }
    return std::stol(fields[11]) + std::stol(fields[12]);  // utime, stime
  }
  // The most memory the daemon has held so far.
  long peakRssKiB() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
  }
  int threads() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
  }
};

Daemon startDaemon(const fs::path& daemonExe) {
  Daemon d;
  std::string tmpl = (fs::temp_directory_path() / "ostrivel-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) die("mkdtemp");
  d.root = tmpl;
  const fs::path bin = d.root / "bin", tools = d.root / "tools";
  fs::create_directories(bin);
  fs::create_directories(tools);
  fs::create_symlink(fs::absolute(daemonExe), bin / "ostrivel-daemon");
  // Instant stand-ins (bench/standin.cpp), the tools first on PATH. xray's listens on 10808 itself, as
  // the daemon checks; the daemon kills both programs by pid at the teardown.
  const fs::path standin = fs::absolute(daemonExe).parent_path() / "bench_standin";
  for (const char* program : {"xray", "tun2socks"}) fs::create_symlink(standin, bin / program);
  for (const char* tool : {"ifconfig", "route", "pkill", "pgrep"}) fs::create_symlink(standin, tools / tool);

  const std::string path = "PATH=" + tools.string() + ":" + std::getenv("PATH");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("PATH=", 0) != 0) env.push_back(*e);
  }
  env.push_back(path);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const auto deadline = Clock::now() + 60s;
  while (Clock::now() < deadline) {
    std::string exe = (bin / "ostrivel-daemon").string(), run = "run";
    char* argv[] = {exe.data(), run.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&d.pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) die("spawn daemon");
    posix_spawn_file_actions_destroy(&actions);
    daemonPid = d.pid;
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(bin / "ostrivel-daemon.log");
      std::string log((std::istreambuf_iterator<char>(in)), {});
      if (log.find("Listening on") != std::string::npos) return d;
      if (::waitpid(d.pid, nullptr, WNOHANG) == d.pid) {  // port busy: try again
        daemonPid = -1;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    fs::remove(bin / "ostrivel-daemon.log");
    std::this_thread::sleep_for(1s);
  }
  die("the daemon did not start (port 23580 busy?)");
}

// A bare loopback line-echo server in a process of its own, like the daemon: the floor for the ping
// round trip.
struct EchoServer {
  pid_t pid = -1;
  uint16_t port = 0;

  EchoServer() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 16);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    pid = ::fork();
    if (pid != 0) {
      ::close(listener);
      return;
    }
    const int fd = ::accept(listener, nullptr, nullptr);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string buf;
    char tmp[4096];
    while (true) {
      const ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
      if (n <= 0) break;
      buf.append(tmp, static_cast<size_t>(n));
      size_t nl;
      while ((nl = buf.find('\n')) != std::string::npos) {
        ::send(fd, buf.data(), nl + 1, MSG_NOSIGNAL);
        buf.erase(0, nl + 1);
      }
    }
    ::_exit(0);
  }
  ~EchoServer() { ::waitpid(pid, nullptr, 0); }
};

// Round trips of `count` pings on `line`, after a warm-up.
void pingRoundTrips(Line& line, int count, std::vector<double>& us) {
  const std::string ping = "{\"type\":\"ping\",\"id\":\"1\"}\n";
  for (int i = 0; i < 100; ++i) {
    line.send(ping);
    line.read();
  }
  for (int i = 0; i < count; ++i) {
    const auto t0 = Clock::now();
    line.send(ping);
    line.read();
    us.push_back(micros(Clock::now() - t0));
  }
}

// Bytes read from a client but not yet looked at, kept between waits.
std::vector<std::string> pending(65536);

// Takes complete lines from fd's pending bytes; true once one contains `text` (the lines after it
// stay pending).
bool takeUntil(int fd, const std::string& text) {
  std::string& buf = pending[static_cast<size_t>(fd)];
  size_t nl;
  while ((nl = buf.find('\n')) != std::string::npos) {
    const bool match = buf.substr(0, nl).find(text) != std::string::npos;
    buf.erase(0, nl + 1);
    if (match) return true;
  }
  return false;
}

// Waits until every one of `fds` has received a line containing `text`; the time each one got it.
std::vector<Clock::time_point> awaitLine(const std::vector<int>& fds, const std::string& text) {
  std::vector<Clock::time_point> at(fds.size());
  const int ep = ::epoll_create1(EPOLL_CLOEXEC);
  size_t left = 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (takeUntil(fds[i], text)) {
      at[i] = Clock::now();
      continue;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = i;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, fds[i], &ev);
    ++left;
  }
  std::vector<epoll_event> events(256);
  while (left > 0) {
    const int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), 30000);
    if (n <= 0) die("no event within 30 s");
    const auto now = Clock::now();
    for (int k = 0; k < n; ++k) {
      const size_t i = events[static_cast<size_t>(k)].data.u64;
      char tmp[4096];
      const ssize_t got = ::recv(fds[i], tmp, sizeof tmp, 0);
      if (got <= 0) die("client closed");
      pending[static_cast<size_t>(fds[i])].append(tmp, static_cast<size_t>(got));
      if (takeUntil(fds[i], text)) {
        at[i] = now;
        --left;
        ::epoll_ctl(ep, EPOLL_CTL_DEL, fds[i], nullptr);
      }
    }
  }
  ::close(ep);
  return at;
}

// The configuration the app builds: the daemon runs no other.
const std::string kConnect = "{\"type\":\"connect\",\"config\":" + config_cases::appShapedConfig().dump() +
                             ",\"server_ip\":\"203.0.113.7\",\"gateway\":\"192.168.1.1\",\"id\":\"c\"}\n";
const std::string kDisconnect = "{\"type\":\"disconnect\",\"id\":\"d\"}\n";

// Bytes of the daemon's answers held in the kernel for each client (by its local port): not yet sent or
// acknowledged on the daemon's side plus not yet read on the client's.
std::map<uint16_t, long> answersInKernel() {
  std::map<uint16_t, long> out;
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // header
  const auto port = [](const std::string& a) {
    return static_cast<uint16_t>(std::stoul(a.substr(a.find(':') + 1), nullptr, 16));
  };
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    const long tx = std::stol(queues.substr(0, queues.find(':')), nullptr, 16);
    const long rx = std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    if (port(local) == 23580) {
      out[port(remote)] += tx;
    } else if (port(remote) == 23580) {
      out[port(local)] += rx;
    }
  }
  return out;
}

// `k` clients that stop reading once the daemon's answers fill their socket buffers: each sends a ping
// with a 32 KiB id per round until an answer no longer reaches the kernel, so that the daemon has one
// waiting to be written to it. They stay connected.
std::vector<int> stallClients(size_t k) {
  struct Stalled {
    int fd;
    uint16_t port;
    long inKernel = -1;
    bool done = false;
  };
  std::vector<Stalled> clients;
  for (size_t i = 0; i < k; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const sockaddr_in a = loopback(23580);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) die("stalled client connect");
    sockaddr_in self{};
    socklen_t len = sizeof self;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
    clients.push_back({fd, ntohs(self.sin_port)});
  }
  const std::string ping = "{\"type\":\"ping\",\"id\":\"" + std::string(32 * 1024, 's') + "\"}\n";
  for (size_t left = k; left > 0;) {
    for (auto& c : clients) {
      if (!c.done && ::send(c.fd, ping.data(), ping.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        c.done = true;  // the daemon stopped reading it
        --left;
      }
    }
    std::this_thread::sleep_for(20ms);
    auto inKernel = answersInKernel();
    for (auto& c : clients) {
      if (c.done) continue;
      const long now = inKernel[c.port];
      if (now <= c.inKernel) {
        c.done = true;
        --left;
      }
      c.inKernel = now;
    }
  }
  std::vector<int> fds;
  for (const auto& c : clients) fds.push_back(c.fd);
  return fds;
}

// With `k` stalled clients: the time from a connect request to its answer (the 1 s pause included),
// and, 100 ms into that connect, the time a new client takes from opening its connection to the answer
// of its first ping.
void connectBesideStalledClients(size_t k) {
  const int fd = connectTo(23580);
  Line line(fd);
  const std::vector<int> stalled = stallClients(k);
  const auto t0 = Clock::now();
  line.send(kConnect);
  std::this_thread::sleep_for(100ms);
  const auto p0 = Clock::now();
  const int pingFd = connectTo(23580);
  Line pingLine(pingFd);
  pingLine.send("{\"type\":\"ping\",\"id\":\"p\"}\n");
  pingLine.read();
  const double pingMs = millis(Clock::now() - p0);
  ::close(pingFd);
  const std::string response = line.readUntil("\"type\":\"response\"");
  const double connectMs = millis(Clock::now() - t0);
  if (response.find("\"success\":true") == std::string::npos) die("connect failed: " + response);
  line.send(kDisconnect);
  line.readUntil("\"type\":\"response\"");
  std::printf("  %2zu stalled: connect answered after %7.1f ms, new client's ping after %7.1f ms\n", k,
              connectMs, pingMs);
  for (const int s : stalled) ::close(s);
  ::close(fd);
  std::this_thread::sleep_for(500ms);
}

// `clients` clients each send a 1 MiB line without its line feed and hold it; the daemon's memory then.
void flood(const Daemon& daemon, int clients) {
  std::vector<int> fds;
  const std::string partial(1'048'575, 'x');
  const timeval patience{2, 0};
  for (int i = 0; i < clients; ++i) {
    const int fd = connectTo(23580);
    if (fd < 0) break;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    fds.push_back(fd);
  }
  const auto t0 = Clock::now();
  for (const int fd : fds) {
    // A client the daemon closed or stopped reading fails here; the others hold their line.
    ::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
  }
  std::this_thread::sleep_for(1s);
  std::printf("\nflood: %zu clients each sent a 1 MiB partial line (%.1f s)\n", fds.size(),
              std::chrono::duration<double>(Clock::now() - t0).count());
  std::printf("  RSS now %.2f MiB, peak %.2f MiB, %d threads\n", daemon.rssKiB() / 1024.0,
              daemon.peakRssKiB() / 1024.0, daemon.threads());
  for (const int fd : fds) ::close(fd);
  std::this_thread::sleep_for(1s);
  const int fd = connectTo(23580);
  Line line(fd);
  line.send("{\"type\":\"ping\",\"id\":\"after\"}\n");
  std::printf("  after the flood: %s\n", line.read().c_str());
  ::close(fd);
}


// ---- Hostile request lines ----
// Lines of up to 1 MiB built to make a JSON decoder work hard: many small values, many keys, many keys
// in a configuration. Figures: the CPU one line costs the daemon, and its peak memory while 64
// clients each send one at once.

// The shapes, each as long as a request line may be (1,048,575 bytes).
std::vector<std::pair<std::string, std::string>> hostileShapes() {
  constexpr size_t kLine = 1'048'575;
  const auto fill = [&](std::string head, const std::function<std::string(size_t)>& item, std::string tail) {
    std::string line = std::move(head);
    for (size_t i = 0;; ++i) {
      const std::string next = (i == 0 ? "" : ",") + item(i);
      if (line.size() + next.size() + tail.size() > kLine) break;
      line += next;
    }
    return line + tail;
  };
  const auto key = [](size_t i) { return "\"" + std::to_string(i) + "\":0"; };
  return {
      {"empty objects", fill("[", [](size_t) { return std::string("{}"); }, "]")},
      {"keys", fill("{", key, "}")},
      {"configuration keys", fill(R"({"type":"connect","id":"h","config":{)", key, "}}")},
  };
}

// Sends `line` and waits for its answer; false when the daemon closed the connection instead.
bool sendHostile(int fd, const std::string& line) {
  const std::string bytes = line + "\n";
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  std::string got;
  char tmp[4096];
  while (got.find('\n') == std::string::npos) {
    const ssize_t n = ::recv(fd, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    got.append(tmp, static_cast<size_t>(n));
  }
  return true;
}

void hostileLines(const Daemon& daemon) {
  const auto shapes = hostileShapes();
  const double tick = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::printf("\nhostile 1 MiB lines: CPU per line (one client, lines in a row)\n");
  for (const auto& [name, line] : shapes) {
    const int fd = connectTo(23580);
    // At least 3 lines and 3 s, at most 200 lines: enough ticks for a figure either way.
    const auto t0 = Clock::now();
    const long before = daemon.cpuTicks();
    int lines = 0;
    while (lines < 200 && (lines < 3 || Clock::now() - t0 < 3s)) {
      if (!sendHostile(fd, line)) die("the daemon closed the connection on a hostile line");
      ++lines;
    }
    const double cpu = static_cast<double>(daemon.cpuTicks() - before) * tick;
    std::printf("  %-20s %8.1f ms CPU per line (%d lines)\n", name.c_str(), cpu / lines, lines);
    ::close(fd);
  }

  std::printf("\nhostile 1 MiB lines: 64 clients at once, peak RSS of the daemon\n");
  for (const auto& [name, line] : shapes) {
    std::this_thread::sleep_for(500ms);
    // Resets the peak to the present RSS.
    std::ofstream("/proc/" + std::to_string(daemon.pid) + "/clear_refs") << "5";
    const long base = daemon.peakRssKiB();
    std::vector<int> fds;
    for (int i = 0; i < 64; ++i) {
      const int fd = connectTo(23580);
      if (fd < 0) die("hostile client connect failed");
      fds.push_back(fd);
    }
    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    for (const int fd : fds) {
      senders.emplace_back([&, fd] {
        if (sendHostile(fd, line)) ++answered;
      });
    }
    for (auto& t : senders) t.join();
    std::printf("  %-20s peak %7.2f MiB (%.2f MiB before), %d answered, %d dropped\n", name.c_str(),
                daemon.peakRssKiB() / 1024.0, base / 1024.0, answered.load(), 64 - answered.load());
    for (const int fd : fds) ::close(fd);
  }
  std::this_thread::sleep_for(500ms);
}

// How much of each figure a run takes: the full run, or --quick, which takes every figure once.
struct Mode {
  std::chrono::seconds idle;
  int pings;
  int connects;
  std::vector<size_t> stalled;
  std::vector<size_t> fanOut;
  int fanOutRounds;
  int floodClients;
  int floods;
};

const Mode kFull{5s, 10'000, 5, {0, 4, 62}, {1, 16, 64}, 3, 1000, 3};
const Mode kQuick{1s, 1'000, 2, {4}, {1, 64}, 1, 100, 1};

// Nothing may answer on 10808 before the daemon starts xray, or the daemon refuses the connect.
bool portAccepts(uint16_t port) {
  const int fd = connectTo(port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool quick = !args.empty() && args.front() == "--quick";
  if (quick) args.erase(args.begin());
  const Mode& mode = quick ? kQuick : kFull;
  const fs::path exe =
      !args.empty() ? fs::path(args.front()) : fs::path(argv[0]).parent_path() / "ostrivel-daemon";
  if (!fs::exists(exe)) die("no daemon at " + exe.string());
  if (!fs::exists(fs::absolute(exe).parent_path() / "bench_standin"))
    die("no bench_standin beside the daemon");

  // 1,000 clients need more descriptors than the usual 1,024 (the daemon inherits the limit).
  rlimit nofile{};
  ::getrlimit(RLIMIT_NOFILE, &nofile);
  nofile.rlim_cur = std::min<rlim_t>(nofile.rlim_max, 8192);
  ::setrlimit(RLIMIT_NOFILE, &nofile);

  if (portAccepts(10808)) die("port 10808 is busy");

  Daemon daemon = startDaemon(exe);
  std::printf("ostrivel-daemon %s (pid %d)%s\n\n", exe.c_str(), daemon.pid, quick ? ", quick run" : "");

  std::this_thread::sleep_for(1s);
  std::printf("RSS idle:                         %6.2f MiB (%d threads)\n", daemon.rssKiB() / 1024.0,
              daemon.threads());
  {
    const long before = daemon.cpuTicks();
    std::this_thread::sleep_for(mode.idle);
    const long ticks = daemon.cpuTicks() - before;
    std::printf("CPU idle over %2lld s:               %6ld ticks (%.3f s)\n",
                static_cast<long long>(mode.idle.count()), ticks,
                static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)));
  }

  // Ping round trip: the daemon against a bare echo server, same client code, in alternating blocks
  // so that both see the same machine.
  constexpr int kBlocks = 10;
  std::vector<double> echo, daemonPing;
  {
    EchoServer server;
    const int echoFd = connectTo(server.port), daemonFd = connectTo(23580);
    Line echoLine(echoFd), daemonLine(daemonFd);
    for (int b = 0; b < kBlocks; ++b) {
      pingRoundTrips(echoLine, mode.pings / kBlocks, echo);
      pingRoundTrips(daemonLine, mode.pings / kBlocks, daemonPing);
    }
    ::close(echoFd);
    ::close(daemonFd);
  }
  std::printf("\nping round trip over %d pings     median      p99\n", mode.pings);
  std::printf("  bare line-echo server        %8.1f us %8.1f us\n", percentile(echo, 0.5),
              percentile(echo, 0.99));
  std::printf("  ostrivel-daemon              %8.1f us %8.1f us   (median %.2fx the echo)\n",
              percentile(daemonPing, 0.5), percentile(daemonPing, 0.99),
              percentile(daemonPing, 0.5) / percentile(echo, 0.5));

  hostileLines(daemon);

  // A connect with instant stand-ins: request to response, beyond the fixed 1 s pause.
  {
    const int fd = connectTo(23580);
    Line line(fd);
    std::vector<double> overhead;
    for (int i = 0; i < mode.connects; ++i) {
      const auto t0 = Clock::now();
      line.send(kConnect);
      const std::string response = line.readUntil("\"type\":\"response\"");
      if (response.find("\"success\":true") == std::string::npos) die("connect failed: " + response);
      overhead.push_back(millis(Clock::now() - t0) - 1000.0);
      line.send(kDisconnect);
      line.readUntil("\"type\":\"response\"");
    }
    std::printf(
        "\nconnect, request to response, minus the 1 s pause: median %.1f ms, min %.1f ms, max %.1f ms\n",
        percentile(overhead, 0.5), *std::min_element(overhead.begin(), overhead.end()),
        *std::max_element(overhead.begin(), overhead.end()));
    ::close(fd);
  }

  // 62: as many as the daemon's cap of 64 clients leaves beside the requester and the new client.
  std::printf("\nclients that stopped reading, during a connect\n");
  for (const size_t k : mode.stalled) connectBesideStalledClients(k);

  // One state event to N clients: from the request to the moment the last client has it.
  std::printf("\nstate event fan-out (request sent -> event at every client; median of %d rounds)\n",
              mode.fanOutRounds);
  std::vector<int> clients;
  for (const size_t n : mode.fanOut) {
    std::vector<int> added;
    while (clients.size() + added.size() < n) {
      const int fd = connectTo(23580);
      if (fd < 0) die("client connect failed at " + std::to_string(clients.size() + added.size()));
      added.push_back(fd);
    }
    // Each one answered means each one is among the daemon's clients, so every event reaches it.
    const std::string ping = "{\"type\":\"ping\",\"id\":\"joined\"}\n";
    for (const int fd : added) ::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL);
    awaitLine(added, "\"type\":\"response\"");
    clients.insert(clients.end(), added.begin(), added.end());
    std::vector<double> toLast, toFirst;
    for (int round = 0; round < mode.fanOutRounds; ++round) {
      auto t0 = Clock::now();
      ::send(clients[0], kConnect.data(), kConnect.size(), MSG_NOSIGNAL);
      auto at = awaitLine(clients, "\"vpn_state\":\"connecting\"");
      toLast.push_back(micros(*std::max_element(at.begin(), at.end()) - t0));
      toFirst.push_back(micros(*std::min_element(at.begin(), at.end()) - t0));
      awaitLine(clients, "\"vpn_state\":\"connected\"");
      awaitLine({clients[0]}, "\"type\":\"response\"");
      t0 = Clock::now();
      ::send(clients[0], kDisconnect.data(), kDisconnect.size(), MSG_NOSIGNAL);
      at = awaitLine(clients, "\"vpn_state\":\"disconnecting\"");
      toLast.push_back(micros(*std::max_element(at.begin(), at.end()) - t0));
      toFirst.push_back(micros(*std::min_element(at.begin(), at.end()) - t0));
      awaitLine(clients, "\"vpn_state\":\"disconnected\"");
      awaitLine({clients[0]}, "\"type\":\"response\"");
    }
    std::printf("  %4zu clients: first %8.1f us, last %8.1f us\n", n, percentile(toFirst, 0.5),
                percentile(toLast, 0.5));
  }
  std::this_thread::sleep_for(1s);
  std::printf("\nRSS with %zu clients:            %7.2f MiB (%d threads)\n", clients.size(),
              daemon.rssKiB() / 1024.0, daemon.threads());
  {
    const long before = daemon.cpuTicks();
    std::this_thread::sleep_for(mode.idle);
    std::printf("CPU idle with %zu clients, %lld s:   %6ld ticks\n", clients.size(),
                static_cast<long long>(mode.idle.count()), daemon.cpuTicks() - before);
  }

  for (const int fd : clients) ::close(fd);
  std::this_thread::sleep_for(500ms);
  std::printf("peak RSS so far:                  %6.2f MiB\n", daemon.peakRssKiB() / 1024.0);
  // Last: the peak it leaves stays in the figures. More than once, to show that a second flood takes
  // no more.
  for (int i = 0; i < mode.floods; ++i) flood(daemon, mode.floodClients);

  ::kill(daemon.pid, SIGTERM);
  int status = 0;
  ::waitpid(daemon.pid, &status, 0);
  daemonPid = -1;
  fs::remove_all(daemon.root);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("the daemon did not exit cleanly");
  return 0;
}
