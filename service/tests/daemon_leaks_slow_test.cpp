// A service that appears while protected (USB Ethernet, tethering) is set at the next health check.
// Waits out one 15 s check.
#include "leaks_fixture.h"

namespace daemon_test {
namespace {

TEST_F(LeaksTest, AServiceThatAppearsWhileConnectedIsSetAtTheNextCheck) {
  Client client;
  connectOk(client, protectedRequest("c"));
  auto plugged = servicesWhileProtected();
  plugged.push_back({{"name", "iPhone USB"}, {"enabled", true}, {"dns", nlohmann::json::array()}});
  sim_.setServices(plugged);
  const size_t before = calls().size();

  ASSERT_TRUE(eventually([&] { return sim_.services()[4]["dns"] == nlohmann::json{"1.1.1.1", "1.0.0.1"}; }, 20s));
  EXPECT_EQ(callsSince(before), (std::vector<Call>{{"pgrep", "-f", "xray"},
                                                   {"pgrep", "-f", "tun2socks"},
                                                   {"networksetup", "-listallnetworkservices"},
                                                   {"networksetup", "-getdnsservers", "iPhone USB"},
                                                   {"networksetup", "-setdnsservers", "iPhone USB", "1.1.1.1",
                                                    "1.0.0.1"}}));

  const size_t connected = calls().size();
  disconnectOk(client);
  auto restores = allRestored();
  restores.push_back({"iPhone USB", {{}}});
  EXPECT_EQ(callsSince(connected), protectedTeardown(restores));
  auto expected = kServices();
  expected.push_back({{"name", "iPhone USB"}, {"enabled", true}, {"dns", nlohmann::json::array()}});
  EXPECT_EQ(sim_.services(), expected);
}

}  // namespace
}  // namespace daemon_test
