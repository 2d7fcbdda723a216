// A teardown leaves nothing of the tunnel, whenever it comes; only the app's configuration runs; the
// configuration file never writes through whatever sits at its name. The real daemon binary against
// the simulated macOS tools.
#include <sys/stat.h>

#include "daemon_fixture.h"

namespace daemon_test {
namespace {

// When, during a bring-up, the teardown comes.
struct Moment {
  const char* name;
  // Seconds each route add takes (0: as fast as the stand-in goes).
  const char* routeDelay;
  // True: as soon as the first route is being added; false: 0.3 s after the connect, in the pause
  // before xray starts.
  bool duringRoutes;
};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

const auto kMoments =
    testing::Values(Moment{"in the pause", "0", false}, Moment{"while routes are added", "0.4", true});

class TeardownDuringBringUp : public RunningDaemonTest, public testing::WithParamInterface<Moment> {
 protected:
  // Sends a connect and returns at the chosen moment of its bring-up.
  void connectUntilTheMoment(Client& client) {
    std::ofstream(sim_.stateDir() / "route_delay") << GetParam().routeDelay;
    ASSERT_TRUE(client.send(connectRequest("c")));
    ASSERT_EQ(client.readLine(), event("connecting"));
    if (GetParam().duringRoutes) {
      ASSERT_TRUE(eventually([&] { return !routeCalls("add").empty(); }, 30s));
    } else {
      std::this_thread::sleep_for(300ms);
    }
  }

  std::vector<Call> routeCalls(const std::string& verb) const {
    std::vector<Call> out;
    for (auto& c : sim_.calls("route")) {
      if (c.size() > 2 && c[2] == verb) out.push_back(c);
    }
    return out;
  }

  // Every route added was deleted by a later call, and no program of the tunnel runs.
  void expectNothingLeft() {
    const auto all = sim_.calls();
    for (size_t i = 0; i < all.size(); ++i) {
      const Call& c = all[i];
      if (c.size() < 5 || c[0] != "route" || c[2] != "add") continue;
      const auto deleted =
          std::find_if(all.begin() + static_cast<long>(i) + 1, all.end(), [&](const Call& d) {
            return d.size() >= 5 && d[0] == "route" && d[2] == "delete" && d[3] == c[3] && d[4] == c[4];
          });
      EXPECT_NE(deleted, all.end()) << "route to " << c[4] << " added and never deleted";
    }
    EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty() && sim_.running("tun2socks").empty(); }))
        << sim_.running("xray").size() << " xray, " << sim_.running("tun2socks").size() << " tun2socks";
  }
};

TEST_P(TeardownDuringBringUp, DisconnectRemovesEverythingTheBringUpAdds) {
  Client client;
  connectUntilTheMoment(client);
  ASSERT_TRUE(client.send(R"({"type":"disconnect","id":"d"})"));
  // Both requests are answered, the connect once its bring-up has stopped.
  std::vector<std::string> lines;
  for (int answers = 0; answers < 2;) {
    const auto line = client.readLine(40s);
    ASSERT_TRUE(line) << "still waiting after: " << testing::PrintToString(lines);
    lines.push_back(*line);
    if (line->find(R"("type":"response")") != std::string::npos) ++answers;
  }
  EXPECT_EQ(lines.front(), event("disconnecting"));
  expectNothingLeft();
  ASSERT_TRUE(client.send(R"({"type":"status","id":"s"})"));
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"s","success":true,"vpn_state":"disconnected"})");
}

TEST_P(TeardownDuringBringUp, SigtermWaitsForTheBringUpAndLeavesNothing) {
  Client client;
  connectUntilTheMoment(client);
  EXPECT_EQ(stop(SIGTERM), 0);
  expectNothingLeft();
  // The clients heard the tunnel go down before the daemon ended.
  std::vector<std::string> lines;
  while (const auto line = client.readLine(10s)) lines.push_back(*line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(nlohmann::json::parse(lines.back())["vpn_state"], "disconnected") << lines.back();
}

INSTANTIATE_TEST_SUITE_P(Moments, TeardownDuringBringUp, kMoments, [](const auto& info) {
  return std::string(info.param.duringRoutes ? "Routes" : "Pause");
});

// What may already sit at the configuration file's name.
struct Occupant {
  const char* name;
  std::function<void(const fs::path& at, const fs::path& target)> make;
};

void PrintTo(const Occupant& o, std::ostream* os) { *os << o.name; }

class ConfigFileName : public RunningDaemonTest, public testing::WithParamInterface<Occupant> {};

TEST_P(ConfigFileName, IsReplacedNeverWrittenThroughOrWaitedOn) {
  const fs::path at = binDir_ / "vless-config.json";
  const fs::path target = root_ / "precious";
  std::ofstream(target) << "precious";
  ::chmod(target.c_str(), 0644);
  GetParam().make(at, target);

  Client client;
  ASSERT_TRUE(client.send(connectRequest("c")));
  EXPECT_EQ(client.readLine(), event("connecting"));
  EXPECT_EQ(client.readLine(30s), event("connected"));
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"c","success":true,"vpn_state":"connected"})");

  struct stat st {};
  ASSERT_EQ(::lstat(at.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(readFile(at).substr(0, 1), "{");
  EXPECT_EQ(readFile(target), "precious");
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  ASSERT_TRUE(client.send(R"({"type":"disconnect","id":"d"})"));
  EXPECT_EQ(client.readLine(), event("disconnecting"));
  EXPECT_EQ(client.readLine(), event("disconnected"));
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"d","success":true,"vpn_state":"disconnected"})");
}

INSTANTIATE_TEST_SUITE_P(
    Occupants, ConfigFileName,
    testing::Values(Occupant{"SymbolicLink", [](const fs::path& at,
                                                const fs::path& target) { fs::create_symlink(target, at); }},
                    Occupant{"HardLink", [](const fs::path& at,
                                            const fs::path& target) { fs::create_hard_link(target, at); }},
                    Occupant{"Fifo", [](const fs::path& at,
                                        const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

using HostileConfig = RunningDaemonTest;

TEST_F(HostileConfig, IsRefusedBeforeAnythingHappens) {
  Client client;
  const auto cases = config_cases::hostileCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    nlohmann::json config = appConfig();
    cases[i].change(config);
    const nlohmann::ordered_json request = {{"type", "connect"},
                                            {"config", config},
                                            {"server_ip", "203.0.113.7"},
                                            {"gateway", "192.168.1.1"},
                                            {"id", std::to_string(i)}};
    ASSERT_TRUE(client.send(request.dump()));
    const nlohmann::ordered_json refusal = {{"type", "response"},
                                            {"id", std::to_string(i)},
                                            {"success", false},
                                            {"error", "invalid config: " + cases[i].error},
                                            {"vpn_state", "disconnected"}};
    EXPECT_EQ(client.readLine(), refusal.dump());
  }
  // No event, nothing run, nothing written.
  EXPECT_EQ(client.readLine(300ms), std::nullopt);
  EXPECT_EQ(sim_.calls(), std::vector<Call>{});
  EXPECT_FALSE(fs::exists(binDir_ / "vless-config.json"));
  EXPECT_FALSE(fs::exists("/etc/x"));
  EXPECT_FALSE(logHas("[VPN]"));
}

}  // namespace
}  // namespace daemon_test
