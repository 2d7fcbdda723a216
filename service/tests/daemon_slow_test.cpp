// The long waits of the tunnel: the proxy port (20 s), the interface (15 s) and the 15-second health
// check.
#include <signal.h>
#include <spawn.h>

#include "daemon_fixture.h"

namespace daemon_test {
namespace {

class SlowTest : public RunningDaemonTest {
 protected:
  void expectFailure(Client& client, const std::string& error, std::chrono::seconds atLeast) {
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.send(connectRequest("f")));
    EXPECT_EQ(client.readLine(), event("connecting"));
    nlohmann::ordered_json reason = {
        {"type", "stateChanged"}, {"vpn_state", "disconnected"}, {"reason", error}};
    EXPECT_EQ(client.readLine(40s), reason.dump());
    EXPECT_GE(std::chrono::steady_clock::now() - begin, atLeast);
    EXPECT_EQ(nlohmann::json::parse(client.readLine().value_or("{}")).value("error", ""), error);
  }
};

TEST_F(SlowTest, ProxyPortThatNeverOpens) {
  sim_.setFlag("xray_no_listen");
  Client client;
  expectFailure(client, "socks port: port 10808 not ready after 20s", 21s);
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty(); }));
}

TEST_F(SlowTest, InterfaceThatNeverAppears) {
  sim_.setFlag("tun2socks_no_device");
  Client client;
  expectFailure(client, "tun interface: TUN interface utun99 not ready after 15s", 16s);
  // One probe a second, each followed by a pause: at most 16, and not far fewer (a probe itself takes
  // a moment, more on a loaded machine).
  EXPECT_GE(sim_.calls("ifconfig").size(), 10u);
  EXPECT_LE(sim_.calls("ifconfig").size(), 16u);
}

TEST_F(SlowTest, HealthCheckStopsWithTheTunnelAndTearsDownWhenTun2socksDies) {
  Client client;
  auto connect = [&](const std::string& id) {
    ASSERT_TRUE(client.send(connectRequest(id)));
    EXPECT_EQ(client.readLine(), event("connecting"));
    EXPECT_EQ(client.readLine(30s), event("connected"));
    EXPECT_TRUE(client.readLine());
  };

  // A disconnect ends the check at once: no probe runs afterwards.
  connect("1");
  ASSERT_TRUE(client.send(R"({"type":"disconnect","id":"d"})"));
  EXPECT_EQ(client.readLine(), event("disconnecting"));
  EXPECT_EQ(client.readLine(), event("disconnected"));
  EXPECT_TRUE(client.readLine());
  std::this_thread::sleep_for(16s);
  EXPECT_TRUE(sim_.calls("pgrep").empty());

  // tun2socks dies while another program whose command line holds "tun2socks" runs on: its end is
  // noticed at once, not at the next check, and everything is torn down without a reason.
  connect("2");
  const auto connectedAt = std::chrono::steady_clock::now();
  const int tun2socks = loggedPid("tun2socks");
  ASSERT_GT(tun2socks, 0);
  ASSERT_EQ(sim_.running("tun2socks"), std::vector<int>{tun2socks});
  std::string foreignExe = (sim::SimPlatform::binDir() / "tun2socks").string(), device = "-device",
              name = "utun42";
  char* foreignArgv[] = {foreignExe.data(), device.data(), name.data(), nullptr};
  pid_t foreign = -1;
  ASSERT_EQ(posix_spawn(&foreign, foreignExe.c_str(), nullptr, nullptr, foreignArgv, environ), 0);
  ASSERT_TRUE(eventually([&] { return sim_.running("tun2socks").size() == 2; }));
  ::kill(tun2socks, SIGKILL);
  EXPECT_EQ(client.readLine(20s), event("disconnecting"));
  EXPECT_LT(std::chrono::steady_clock::now() - connectedAt, 14s);
  EXPECT_EQ(client.readLine(), event("disconnected"));
  EXPECT_TRUE(logHas("[VPN] tun2socks ended, disconnecting\n"));
  EXPECT_TRUE(sim_.calls("pgrep").empty());
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty(); }));
  EXPECT_TRUE(eventually([&] { return zombieChildren().empty(); }));
  ::kill(foreign, SIGKILL);
  ::waitpid(foreign, nullptr, 0);
}

TEST_F(SlowTest, HealthCheckTearsDownWhenAnotherProgramTakesOverTheProxyPort) {
  Client client;
  ASSERT_TRUE(client.send(connectRequest("c")));
  EXPECT_EQ(client.readLine(), event("connecting"));
  EXPECT_EQ(client.readLine(30s), event("connected"));
  EXPECT_TRUE(client.readLine());
  const auto connectedAt = std::chrono::steady_clock::now();

  // xray runs on, so a search by name still finds it, but the port is now a stranger's.
  const int xray = loggedPid("xray");
  ASSERT_EQ(sim_.running("xray"), std::vector<int>{xray});
  ::kill(xray, SIGUSR1);
  std::optional<Stranger> stranger;
  ASSERT_TRUE(eventually([&] {
    stranger.emplace();
    return stranger->listening();
  }));
  ASSERT_EQ(sim_.running("xray"), std::vector<int>{xray});

  EXPECT_EQ(client.readLine(20s), event("disconnecting"));
  EXPECT_GE(std::chrono::steady_clock::now() - connectedAt, 14s);
  EXPECT_EQ(client.readLine(), event("disconnected"));
  EXPECT_TRUE(logHas("[VPN] Health check failed, disconnecting\n"));
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty(); }));
}

}  // namespace
}  // namespace daemon_test
