// A daemon killed with the tunnel up leaves a state file; the next start takes down what it lists
// before serving anyone. The real daemon binary against the simulated macOS tools.
#include "daemon_fixture.h"

namespace daemon_test {
namespace {

class RecoveryTest : public RunningDaemonTest {
 protected:
  fs::path stateFile() const { return binDir_ / "ostrivel-daemon.state"; }

  // Starts the daemon again, watching only the log entries of this start.
  void restart() {
    const size_t mark = log().size();
    startWatching([this, mark] { return log().substr(mark); });
  }

  void connectOk(Client& client, const std::string& id) {
    ASSERT_TRUE(client.send(connectRequest(id)));
    EXPECT_EQ(client.readLine(), event("connecting"));
    EXPECT_EQ(client.readLine(30s), event("connected"));
    EXPECT_EQ(client.readLine(),
              R"({"type":"response","id":")" + id + R"(","success":true,"vpn_state":"connected"})");
  }
  void disconnectOk(Client& client, const std::string& id) {
    ASSERT_TRUE(client.send(R"({"type":"disconnect","id":")" + id + R"("})"));
    EXPECT_EQ(client.readLine(), event("disconnecting"));
    EXPECT_EQ(client.readLine(), event("disconnected"));
    EXPECT_EQ(client.readLine(),
              R"({"type":"response","id":")" + id + R"(","success":true,"vpn_state":"disconnected"})");
  }

  std::vector<Call> callsSince(size_t from) const {
    const auto all = sim_.calls();
    return std::vector<Call>(all.begin() + static_cast<long>(from), all.end());
  }

  // A process of the test's own that is neither xray nor tun2socks.
  pid_t startBystander() {
    std::vector<char*> argv = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv.data(), environ), 0);
    return pid;
  }
  static bool runs(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
  }
};

TEST_F(RecoveryTest, NormalStartLogsNothingMoreAndLeavesNoStateFile) {
  const std::string entries = log();
  EXPECT_EQ(std::count(entries.begin(), entries.end(), '\n'), 2) << entries;
  EXPECT_FALSE(fs::exists(stateFile()));
  Client client;
  connectOk(client, "c");
  EXPECT_TRUE(fs::exists(stateFile()));
  disconnectOk(client, "d");
  EXPECT_FALSE(fs::exists(stateFile()));
}

TEST_F(RecoveryTest, KilledWhileConnectedIsTakenDownAtTheNextStart) {
  {
    Client client;
    connectOk(client, "c");
  }
  const int xray = loggedPid("xray");
  const int tun2socks = loggedPid("tun2socks");
  EXPECT_EQ(stop(SIGKILL), -1);
  // What a daemon killed in the middle of its work leaves behind.
  EXPECT_EQ(sim_.running("xray"), std::vector<int>{xray});
  EXPECT_EQ(sim_.running("tun2socks"), std::vector<int>{tun2socks});

  const size_t before = sim_.calls().size();
  restart();
  EXPECT_EQ(logCount("[VPN] Taking down what an earlier run left: 5 routes, 2 programs\n"), 1u) << log();
  // Only its own programs, by pid: no kill by name that could hit anyone else's.
  EXPECT_EQ(callsSince(before), (std::vector<Call>{
                                    {"route", "-n", "delete", "-net", "0.0.0.0/1", "198.18.0.1"},
                                    {"route", "-n", "delete", "-net", "128.0.0.0/1", "198.18.0.1"},
                                    {"route", "-n", "delete", "-host", "203.0.113.7"},
                                    {"route", "-n", "delete", "-host", "8.8.8.8"},
                                    {"route", "-n", "delete", "-host", "8.8.4.4"},
                                }));
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty() && sim_.running("tun2socks").empty(); }));
  EXPECT_FALSE(fs::exists(stateFile()));

  // Then the daemon serves as ever.
  Client client;
  connectOk(client, "again");
  disconnectOk(client, "d");

  // And a later start has nothing left to take down.
  EXPECT_EQ(stop(SIGTERM), 0);
  const size_t afterwards = sim_.calls().size();
  restart();
  EXPECT_EQ(callsSince(afterwards), std::vector<Call>{});
  EXPECT_EQ(logCount("[VPN] Taking down"), 1u);
}

TEST_F(RecoveryTest, KilledWhileTheFirstRouteIsAddedTakesDownEveryRoute) {
  // Each route add takes a while, so that the daemon dies in the middle of the first.
  std::ofstream(sim_.stateDir() / "route_delay") << "5";
  Client client;
  ASSERT_TRUE(client.send(connectRequest("c")));
  ASSERT_TRUE(eventually([&] { return !sim_.calls("route").empty(); }, 30s));
  EXPECT_EQ(stop(SIGKILL), -1);
  fs::remove(sim_.stateDir() / "route_delay");

  const size_t before = sim_.calls().size();
  restart();
  EXPECT_EQ(logCount("[VPN] Taking down what an earlier run left: 5 routes, 2 programs\n"), 1u) << log();
  EXPECT_EQ(callsSince(before), (std::vector<Call>{
                                    {"route", "-n", "delete", "-net", "0.0.0.0/1", "198.18.0.1"},
                                    {"route", "-n", "delete", "-net", "128.0.0.0/1", "198.18.0.1"},
                                    {"route", "-n", "delete", "-host", "203.0.113.7"},
                                    {"route", "-n", "delete", "-host", "8.8.8.8"},
                                    {"route", "-n", "delete", "-host", "8.8.4.4"},
                                }));
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty() && sim_.running("tun2socks").empty(); }));
}

TEST_F(RecoveryTest, ARecycledPidIsNeverSignalled) {
  EXPECT_EQ(stop(SIGTERM), 0);
  // The pid the file names now belongs to some other program.
  const pid_t bystander = startBystander();
  ASSERT_GT(bystander, 0);
  std::ofstream(stateFile()) << R"({"programs":[{"name":"xray","pid":)" << bystander
                             << R"(}],"routes":["203.0.113.7"]})";
  restart();
  EXPECT_EQ(sim_.calls(), (std::vector<Call>{{"route", "-n", "delete", "-host", "203.0.113.7"}}));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(runs(bystander));
  ::kill(bystander, SIGKILL);
  ::waitpid(bystander, nullptr, 0);
}

TEST_F(RecoveryTest, ADamagedStateFileIsLoggedAndIgnored) {
  EXPECT_EQ(stop(SIGTERM), 0);
  std::ofstream(stateFile()) << R"({"routes":["8.8.8.8; rm -rf /"],"programs":[)";
  restart();
  EXPECT_TRUE(logHas("[VPN] Ignoring damaged state file " + stateFile().string() + ": not JSON\n")) << log();
  EXPECT_EQ(sim_.calls(), std::vector<Call>{});
  EXPECT_FALSE(fs::exists(stateFile()));
  Client client;
  connectOk(client, "c");
  disconnectOk(client, "d");
}

TEST_F(RecoveryTest, AStateFileThatCannotBeWrittenStopsNoConnect) {
  fs::create_directories(stateFile() / "in the way");
  Client client;
  connectOk(client, "c");
  disconnectOk(client, "d");
  // Logged once, not at every step.
  EXPECT_EQ(logCount("[VPN] State file not written: replace " + stateFile().string() + ": "), 1u) << log();
}

}  // namespace
}  // namespace daemon_test
