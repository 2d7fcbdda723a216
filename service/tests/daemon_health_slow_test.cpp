// A health check that cannot run its probe says nothing about the tunnel. Waits out one 15 s check.
#include <stdlib.h>

#include "daemon_fixture.h"

namespace daemon_test {
namespace {

class HealthProbeTest : public DaemonTest {
 protected:
  void SetUp() override {
    DaemonTest::SetUp();
    // The daemon finds every simulated tool but pgrep, as when no process can be started for it.
    tools_ = root_ / "tools";
    fs::create_directories(tools_);
    for (const char* tool : {"route", "ifconfig", "pkill"}) {
      fs::create_symlink(sim::SimPlatform::binDir() / tool, tools_ / tool);
    }
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    ::setenv("PATH", tools_.c_str(), 1);
    start();
    ::setenv("PATH", savedPath_.c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      EXPECT_EQ(stop(), 0);
    }
    DaemonTest::TearDown();
  }

  fs::path tools_;
  std::string savedPath_;
};

TEST_F(HealthProbeTest, AProbeThatCannotRunKeepsTheTunnelUp) {
  Client client;
  ASSERT_TRUE(client.send(connectRequest("c")));
  EXPECT_EQ(client.readLine(), event("connecting"));
  EXPECT_EQ(client.readLine(30s), event("connected"));
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"c","success":true,"vpn_state":"connected"})");

  EXPECT_TRUE(eventually([&] { return logHas("[VPN] Health check could not run: "); }, 20s)) << log();
  EXPECT_FALSE(logHas("[VPN] Health check failed"));
  EXPECT_EQ(client.readLine(300ms), std::nullopt);
  ASSERT_TRUE(client.send(R"({"type":"status","id":"s"})"));
  const auto status = client.readLine();
  ASSERT_TRUE(status);
  EXPECT_EQ(nlohmann::json::parse(*status)["vpn_state"], "connected");
}

}  // namespace
}  // namespace daemon_test
