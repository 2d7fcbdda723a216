// Leak protection: IPv6 blocked and every service's DNS sent through the tunnel while connected, and
// given back at the teardown, after a crash, and around a user's own edit. The real daemon binary
// against the simulated macOS tools; each test checks the commands and what they left behind.
#include "leaks_fixture.h"

namespace daemon_test {
namespace {

TEST_F(LeaksTest, ProtectedBringUpSetsEverythingAndTheTeardownGivesItBack) {
  Client client;
  connectOk(client, protectedRequest("c"));
  EXPECT_EQ(calls(), concat(bringUpCalls(), protectCalls()));
  EXPECT_EQ(sim_.services(), servicesWhileProtected());
  EXPECT_EQ(routeTable(), protectedRoutes());
  EXPECT_EQ(sim_.routes()[5]["flags"], (nlohmann::json{"inet6", "reject"}));
  EXPECT_TRUE(logHas("[VPN] DNS set\n"));

  const size_t before = calls().size();
  disconnectOk(client);
  EXPECT_EQ(callsSince(before), protectedTeardown());
  EXPECT_EQ(sim_.services(), kServices());
  EXPECT_EQ(routeTable(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(stateFile()));
}

TEST_F(LeaksTest, WithoutProtectTheCommandsAreTodays) {
  Client client;
  connectOk(client, connectRequest("c"));
  EXPECT_EQ(calls(), bringUpCalls());
  disconnectOk(client);
  EXPECT_EQ(calls(), concat(bringUpCalls(), teardownCalls()));
  EXPECT_EQ(sim_.services(), kServices());
  EXPECT_EQ(routeTable(), std::vector<std::string>{});
}

TEST_F(LeaksTest, KilledWhileConnectedIsRestoredAtTheNextStartOnce) {
  {
    Client client;
    connectOk(client, protectedRequest("c"));
  }
  EXPECT_EQ(stop(SIGKILL), -1);
  const auto journal = nlohmann::json::parse(readFile(stateFile()));
  EXPECT_EQ(journal["routes"], nlohmann::json(protectedRoutes()));
  EXPECT_EQ(journal["dns"], nlohmann::json::parse(R"js([
    {"service":"Wi-Fi","servers":["192.168.1.1"]},
    {"service":"USB 10/100/1000 LAN (en5)","servers":[]},
    {"service":"Wi-Fi 2 – Büro","servers":["9.9.9.9","2620:fe::fe"]}])js"));
  EXPECT_EQ(sim_.services(), servicesWhileProtected());

  const size_t before = calls().size();
  restart();
  EXPECT_EQ(logCount("[VPN] Taking down what an earlier run left: 7 routes, 2 programs, 3 DNS settings\n"), 1u)
      << log();
  // DNS first, then the routes; the programs by pid, without a command.
  auto routeDeletes = teardownCalls();
  routeDeletes.resize(5);
  EXPECT_EQ(callsSince(before), concat(concat(restoreCalls(allRestored()), ipv6Deletes()), routeDeletes));
  EXPECT_EQ(sim_.services(), kServices());
  EXPECT_EQ(routeTable(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(stateFile()));

  // A second start finds nothing to do.
  EXPECT_EQ(stop(SIGTERM), 0);
  const size_t afterwards = calls().size();
  restart();
  EXPECT_EQ(callsSince(afterwards), std::vector<Call>{});
  EXPECT_EQ(sim_.services(), kServices());
}

TEST_F(LeaksTest, KilledBetweenTheJournalAndTheChangeIsRestoredAtTheNextStart) {
  // Every networksetup takes a while, so that the daemon dies while the first change is under way;
  // the change itself lands after the daemon has gone.
  std::ofstream(sim_.stateDir() / "networksetup_delay") << "1";
  Client client;
  ASSERT_TRUE(client.send(protectedRequest("c")));
  ASSERT_TRUE(eventually([&] { return !sim_.calls("networksetup").empty() &&
                                      sim_.calls("networksetup").back()[1] == "-setdnsservers"; }, 40s));
  EXPECT_EQ(stop(SIGKILL), -1);
  ASSERT_TRUE(eventually([&] { return sim_.services()[0]["dns"] == nlohmann::json{"1.1.1.1", "1.0.0.1"}; }));
  fs::remove(sim_.stateDir() / "networksetup_delay");

  restart();
  EXPECT_EQ(sim_.services(), kServices());
  EXPECT_EQ(routeTable(), std::vector<std::string>{});
}

TEST_F(LeaksTest, AUsersEditDuringTheSessionIsKept) {
  Client client;
  connectOk(client, protectedRequest("c"));
  auto edited = servicesWhileProtected();
  edited[0]["dns"] = {"9.9.9.9"};
  sim_.setServices(edited);

  const size_t before = calls().size();
  disconnectOk(client);
  auto restores = allRestored();
  restores[0].original.reset();
  EXPECT_EQ(callsSince(before), protectedTeardown(restores));
  auto expected = kServices();
  expected[0]["dns"] = {"9.9.9.9"};
  EXPECT_EQ(sim_.services(), expected);
  EXPECT_TRUE(logHas("[VPN] DNS of \"Wi-Fi\" changed during the session, kept: 9.9.9.9\n")) << log();
}

TEST_F(LeaksTest, AServiceThatCannotBeReadIsLeftAloneAndOneThatCannotBeSetStopsNoOther) {
  std::ofstream(sim_.stateDir() / "networksetup_garbage") << "Wi-Fi\n";
  sim_.failOn("networksetup", "-setdnsservers USB 10/100/1000 LAN (en5)");
  Client client;
  connectOk(client, protectedRequest("c"));
  auto expected = concat(bringUpCalls(), protectCalls());
  // Wi-Fi is read and never set.
  expected.erase(expected.begin() + static_cast<long>(bringUpCalls().size()) + 4);
  EXPECT_EQ(calls(), expected);
  EXPECT_TRUE(logHas("[VPN] DNS of \"Wi-Fi\" left alone: unexpected answer\n")) << log();
  EXPECT_TRUE(logHas("[VPN] DNS of \"USB 10/100/1000 LAN (en5)\" not set: exit status 1: "
                     "networksetup: simulated failure\n"))
      << log();
  auto services = kServices();
  services[3]["dns"] = {"1.1.1.1", "1.0.0.1"};
  EXPECT_EQ(sim_.services(), services);
  sim_.clearFailures();
  disconnectOk(client);
  EXPECT_EQ(sim_.services(), kServices());
}

TEST_F(LeaksTest, ServicesThatCannotBeListedFailTheConnectAndLeaveNothing) {
  sim_.failOn("networksetup", "-listallnetworkservices");
  Client client;
  ASSERT_TRUE(client.send(protectedRequest("f")));
  EXPECT_EQ(client.readLine(), event("connecting"));
  const auto last = nlohmann::json::parse(client.readLine(30s).value_or("{}"));
  EXPECT_EQ(last["reason"], "protect: network services: exit status 1: networksetup: simulated failure");
  EXPECT_TRUE(client.readLine());
  EXPECT_EQ(sim_.services(), kServices());
  EXPECT_EQ(routeTable(), std::vector<std::string>{});
}

// route(8) on macOS exits 0 when the kernel refuses a route and tells so on standard error only.
struct Refusal {
  const char* name;
  const char* pattern;  // the route refused
  const char* reason;   // as the kernel gives it
  const char* logged;   // the "(continuing)" line; empty when the connect fails instead
  const char* error;    // the connect's error; empty when it succeeds
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RouteRefusal : public LeaksTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RouteRefusal, IsJudgedByWhatRoutePrints) {
  sim_.setFlag("route_macos");
  sim_.failOn("route", GetParam().pattern);
  std::ofstream(sim_.stateDir() / "route_refusal") << GetParam().reason;
  Client client;
  ASSERT_TRUE(client.send(protectedRequest("c")));
  EXPECT_EQ(client.readLine(), event("connecting"));
  const auto last = nlohmann::json::parse(client.readLine(30s).value_or("{}"));
  EXPECT_TRUE(client.readLine());
  if (*GetParam().error == '\0') {
    EXPECT_EQ(last, nlohmann::json::parse(event("connected")));
    EXPECT_EQ(logCount("(continuing)"), 1u) << log();
    EXPECT_TRUE(logHas(std::string(GetParam().logged) + " (continuing)\n")) << log();
    EXPECT_EQ(sim_.services(), servicesWhileProtected());
    disconnectOk(client);
  } else {
    EXPECT_EQ(last["reason"], GetParam().error);
    // Nothing of the failed bring-up is left, DNS included: it never got that far.
    EXPECT_TRUE(sim_.calls("networksetup").empty());
  }
  EXPECT_EQ(sim_.services(), kServices());
  EXPECT_EQ(routeTable(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouteRefusal,
    testing::Values(
        Refusal{"host route", "add -host 8.8.4.4", "File exists",
                "[VPN] route [-n add -host 8.8.4.4 192.168.1.1]: route: writing to routing socket: File exists", ""},
        Refusal{"IPv6 reject already there", "add -inet6 ::/1", "File exists",
                "[VPN] route [-n add -inet6 ::/1 ::1 -reject]: route: writing to routing socket: File exists", ""},
        Refusal{"IPv6 reject refused", "add -inet6 8000::/1", "Network is unreachable", "",
                "protect: route [-n add -inet6 8000::/1 ::1 -reject]: route: writing to routing socket: Network "
                "is unreachable"}));

struct Damage {
  const char* name;
  std::string dns;  // the "dns" value of the state file
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

std::string manyServices(int n) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < n; ++i) list.push_back({{"service", "S" + std::to_string(i)}, {"servers", {"1.1.1.1"}}});
  return list.dump();
}

class DamagedJournal : public LeaksTest, public testing::WithParamInterface<Damage> {};

// These values end up in networksetup commands run as root.
TEST_P(DamagedJournal, RunsNothing) {
  EXPECT_EQ(stop(SIGTERM), 0);
  std::ofstream(stateFile()) << R"({"routes":["8.8.8.8"],"programs":[],"dns":)" << GetParam().dns << "}";
  restart();
  EXPECT_TRUE(logHas("[VPN] Ignoring damaged state file " + stateFile().string() + ": ")) << log();
  EXPECT_EQ(sim_.calls(), std::vector<Call>{});
  EXPECT_FALSE(fs::exists(stateFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedJournal,
    testing::Values(Damage{"control character", R"([{"service":"Wi\nFi","servers":[]}])"},
                    Damage{"empty name", R"([{"service":"","servers":[]}])"},
                    Damage{"disabled mark", R"([{"service":"*Wi-Fi","servers":[]}])"},
                    Damage{"name over 255 bytes", R"([{"service":")" + std::string(256, 'a') + R"(","servers":[]}])"},
                    Damage{"not an address", R"([{"service":"Wi-Fi","servers":["1.1.1.1; rm -rf /"]}])"},
                    Damage{"an option", R"([{"service":"Wi-Fi","servers":["-setv6off"]}])"},
                    Damage{"17 servers", R"([{"service":"Wi-Fi","servers":)" +
                                             nlohmann::json(std::vector<std::string>(17, "1.1.1.1")).dump() + "}]"},
                    Damage{"65 services", manyServices(65)},
                    Damage{"a service twice", R"([{"service":"Wi-Fi","servers":[]},{"service":"Wi-Fi","servers":[]}])"},
                    Damage{"more keys", R"([{"service":"Wi-Fi","servers":[],"run":"sh"}])"}));

TEST_F(LeaksTest, TheEndOfTun2socksIsNoticedAtOnce) {
  Client client;
  connectOk(client, protectedRequest("c"));
  const size_t before = calls().size();
  const auto killedAt = std::chrono::steady_clock::now();
  ::kill(loggedPid("tun2socks"), SIGKILL);
  EXPECT_EQ(client.readLine(10s), event("disconnecting"));
  const auto noticed = std::chrono::steady_clock::now() - killedAt;
  EXPECT_EQ(client.readLine(30s), event("disconnected"));
  const auto tornDown = std::chrono::steady_clock::now() - killedAt;
  std::printf("tun2socks killed: teardown began after %.1f ms, ended after %.1f ms\n",
              std::chrono::duration<double, std::milli>(noticed).count(),
              std::chrono::duration<double, std::milli>(tornDown).count());
  // Far below the health check's 15 s.
  EXPECT_LT(noticed, 1s);
  EXPECT_TRUE(logHas("[VPN] tun2socks ended, disconnecting\n")) << log();
  EXPECT_EQ(callsSince(before), protectedTeardown());
  EXPECT_EQ(sim_.services(), kServices());
  EXPECT_EQ(routeTable(), std::vector<std::string>{});
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty(); }));
}

struct Pin {
  const char* name;
  bool protect;
  const char* serverName;
  const char* address;  // vnext[0].address as written
};

void PrintTo(const Pin& p, std::ostream* os) { *os << p.name; }

class Pinning : public LeaksTest, public testing::WithParamInterface<Pin> {};

TEST_P(Pinning, WritesTheServersAddressOnlyWhenProtectedWithAServerName) {
  auto config = appConfig();
  config["outbounds"][0]["streamSettings"]["realitySettings"]["serverName"] = GetParam().serverName;
  Client client;
  const std::string request = GetParam().protect ? protectedRequest("c", config)
                                                 : R"({"type":"connect","config":)" + config.dump() +
                                                       R"(,"server_ip":"203.0.113.7","gateway":"192.168.1.1","id":"c"})";
  connectOk(client, request);
  const auto written = nlohmann::json::parse(readFile(binDir_ / "vless-config.json"));
  EXPECT_EQ(written["outbounds"][0]["settings"]["vnext"][0]["address"], GetParam().address);
  EXPECT_EQ(written["outbounds"][0]["streamSettings"]["realitySettings"]["serverName"], GetParam().serverName);
  auto rest = written;
  rest["outbounds"][0]["settings"]["vnext"][0]["address"] = config["outbounds"][0]["settings"]["vnext"][0]["address"];
  EXPECT_EQ(rest, config);
  disconnectOk(client);
}

INSTANTIATE_TEST_SUITE_P(Table, Pinning,
                         testing::Values(Pin{"protected with SNI", true, "www.example.com", "203.0.113.7"},
                                         Pin{"protected without SNI", true, "", "vpn.example.net"},
                                         Pin{"unprotected", false, "www.example.com", "vpn.example.net"}));

}  // namespace
}  // namespace daemon_test
