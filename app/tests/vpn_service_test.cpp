// VpnService with the daemon client against an in-test daemon endpoint, and the simulated `route`.
#include "services/vpn_service.h"
#include "test_profile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "fake_daemon.h"
#include "log_capture.h"
#include "services/service_ipc.h"
#include "services/xray_config.h"
#include "sim_platform.h"
#include "state_brief.h"
#include "test_owner.h"

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// Drives VpnService through a real ServiceIpc against FakeDaemon, an endpoint in this process
// whose requests the test reads and answers line by line.
class VpnServiceTest : public ::testing::Test {
 protected:
  // The simulated route reports this gateway, which the expected requests and log lines carry.
  void SetUp() override { sim.setGateway("10.1.2.3"); }

  // Replaces the client and service, optionally with other timing. vpn is reset first because it
  // points at the old ipc, which the assignment below destroys.
  void makeService(ServiceIpc::Timing timing = {}) {
    vpn.reset();
    // ownedByThisUser lets the client accept the endpoint as this user's; another uid is refused,
    // as AnEndpointOfAnotherOwnerShowsAsTheReason shows.
    ipc = std::make_unique<ServiceIpc>(QHostAddress(QHostAddress::LocalHost), daemon.port(), timing,
                                       ownedByThisUser());
    vpn = std::make_unique<VpnService>(ipc.get());
    QObject::connect(vpn.get(), &VpnService::stateStream,
                     [this](const VpnConnectionState::Ptr& state) { states.push_back(state); });
  }

  void connectIpc() {
    // A service made earlier, perhaps with short timing, is kept.
    if (!vpn) makeService();
    ASSERT_TRUE(QCoro::waitFor(ipc->connect()));
    // Also waits for the fake daemon's side of the connection, so that daemon.send reaches this
    // client.
    ASSERT_TRUE(daemon.waitForConnections(1));
  }

  std::vector<std::string> briefs() const {
    std::vector<std::string> result;
    for (const auto& state : states) result.push_back(brief(state));
    return result;
  }

  // Waits until `count` states have been emitted.
  bool waitForStates(size_t count, int timeoutMs = 5000) {
    return QTest::qWaitFor([&] { return states.size() >= count; }, timeoutMs);
  }

  sim::SimPlatform sim;
  // Declared before ipc, so the endpoint outlives the client when the fixture is destroyed.
  FakeDaemon daemon;
  LogCapture log;
  std::unique_ptr<ServiceIpc> ipc;
  // Declared after ipc, so it is destroyed first.
  std::unique_ptr<VpnService> vpn;
  std::vector<VpnConnectionState::Ptr> states;
};

TEST_F(VpnServiceTest, ASuccessfulConnectPublishesEachStepThenTheConnectedTime) {
  connectIpc();
  const VlessProfile profile = testProfile("192.0.2.10");
  // The coroutine starts now and runs until it waits for the response, so the request can be read
  // before the connect is awaited.
  auto connect = vpn->connect(profile);
  ASSERT_TRUE(daemon.waitForRequests(1));

  const ordered_json request = daemon.requests()[0];
  // Compared by dump, so key order counts too: type, config, server_ip, gateway, id. The id is
  // "1", the first command on this client.
  ordered_json expected = {{"type", "connect"},
                           {"config", buildXrayConfig(profile)},
                           {"server_ip", "192.0.2.10"},
                           {"gateway", "10.1.2.3"},
                           {"id", "1"}};
  EXPECT_EQ(request.dump(), expected.dump());
  // The gateway came from one default-route lookup.
  EXPECT_EQ(sim.calls("route"), (std::vector<sim::SimPlatform::Call>{{"route", "-n", "get", "default"}}));

  // The daemon's events arrive before its response, giving the connecting and connected pairs
  // checked below.
  daemon.send(R"({"type":"stateChanged","vpn_state":"connecting"})"
              "\n"
              R"({"type":"stateChanged","vpn_state":"connected"})"
              "\n");
  daemon.respond(request, {{"success", true}, {"vpn_state", "connected"}});
  QCoro::waitFor(std::move(connect));
  // Taken once the response is handled; the ticks are measured against it.
  const auto connectedAt = std::chrono::steady_clock::now();

  ASSERT_TRUE(waitForStates(6));
  EXPECT_EQ(briefs(),
            (std::vector<std::string>{"VpnStatus.connecting", "VpnStatus.connecting", "VpnStatus.connected",
                                      "VpnStatus.connected", "VpnStatus.connected", "VpnStatus.connected"}));
  // Every state up to the response shows zero connected time.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(states[i]->connectionDuration(), 0us) << i;
  // The ticks count from the response, one a second.
  EXPECT_NEAR(states[4]->connectionDuration() / 1.0s, 1.0, 0.3);
  EXPECT_NEAR(states[5]->connectionDuration() / 1.0s, 2.0, 0.3);
  // Both ticks arrived within 2.5 s of the response.
  EXPECT_LT(std::chrono::steady_clock::now() - connectedAt, 2.5s);
  EXPECT_EQ(log.linesStartingWith("[VPN]"),
            (QStringList{"[VPN] server=192.0.2.10 ip=192.0.2.10 gateway=10.1.2.3", "[VPN] Connected!"}));
}

TEST_F(VpnServiceTest, ServerAddressesAreResolvedAsTheDaemonNeedsThem) {
  struct Case {
    const char* address;
    const char* serverIp;  // sent to the daemon, or
    const char* failure;   // the message of the failed connect
  };
  const Case cases[] = {
      {"192.0.2.10", "192.0.2.10", nullptr},
      {"999.1.1.1", "999.1.1.1", nullptr},  // passed on unchecked: the daemon refuses it
      {"localhost", "127.0.0.1", nullptr},
      {"::1", nullptr, "Exception: Cannot resolve: ::1"},
      {"bad..host", nullptr, "Invalid hostname"},  // the resolver's own description
  };
  connectIpc();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    states.clear();
    const auto requestsBefore = daemon.requests().size();
    auto connect = vpn->connect(testProfile(c.address));
    // When a request is expected, the fake refuses it so the case ends at once in disconnected
    // with Exception: refused.
    if (c.serverIp) {
      ASSERT_TRUE(daemon.waitForRequests(requestsBefore + 1));
      const ordered_json request = daemon.requests().back();
      EXPECT_EQ(request.at("server_ip"), c.serverIp);
      daemon.respond(request, {{"success", false}, {"error", "refused"}});
    }
    QCoro::waitFor(std::move(connect));
    ASSERT_TRUE(waitForStates(2));
    EXPECT_EQ(brief(states.back()),
              std::string("VpnStatus.disconnected / ") + (c.failure ? c.failure : "Exception: refused"));
    // A request is sent only for the addresses that resolved.
    EXPECT_EQ(daemon.requests().size(), requestsBefore + (c.serverIp ? 1 : 0));
  }
}

struct FailureCase {
  const char* name;
  // What the daemon does with the connect request.
  std::function<void(FakeDaemon&, const ordered_json&)> answer;
  std::vector<std::string> states;  // after the first "connecting"
  const char* failure;              // as logged
};

TEST_F(VpnServiceTest, EachFailedConnectEndsDisconnectedWithItsText) {
  // Each case answers the single connect request its own way; every case ends in disconnected, and
  // its text is logged once under "[VPN] Error: ".
  const FailureCase cases[] = {
      {"refused",
       [](FakeDaemon& d, const ordered_json& r) {
         d.respond(r, {{"success", false}, {"error", "already connected"}, {"vpn_state", "disconnected"}});
       },
       {"VpnStatus.disconnected / Exception: already connected"},
       "Exception: already connected"},
      {"no error text",
       [](FakeDaemon& d, const ordered_json& r) {
         // With no error text the app falls back to Connection failed.
         d.respond(r, {{"success", false}});
       },
       {"VpnStatus.disconnected / Exception: Connection failed"},
       "Exception: Connection failed"},
      {"empty error text",
       [](FakeDaemon& d, const ordered_json& r) {
         // An empty error string counts as none.
         d.respond(r, {{"success", false}, {"error", ""}});
       },
       {"VpnStatus.disconnected / Exception: Connection failed"},
       "Exception: Connection failed"},
      {"error of another type",
       [](FakeDaemon& d, const ordered_json& r) {
         // An error that is not a string counts as none.
         d.respond(r, {{"success", false}, {"error", {{"code", 5}, {"text", "no"}}}});
       },
       {"VpnStatus.disconnected / Exception: Connection failed"},
       "Exception: Connection failed"},
      {"error nested as deep as a line may be",
       [](FakeDaemon& d, const ordered_json& r) {
         // Written by hand so the nesting is exact: the object is one level and 62 arrays bring it
         // to 63, within the 64 the parser allows, so the line is read and its array error counts
         // as none.
         d.send(QByteArray::fromStdString(R"({"type":"response","id":")" + r.at("id").get<std::string>() +
                                          R"(","success":false,"error":)" + std::string(62, '[') +
                                          std::string(62, ']') + "}\n"));
       },
       {"VpnStatus.disconnected / Exception: Connection failed"},
       "Exception: Connection failed"},
      {"success as a string",
       [](FakeDaemon& d, const ordered_json& r) {
         // Success must be the boolean true: the string "true" fails.
         d.respond(r, {{"success", "true"}});
       },
       {"VpnStatus.disconnected / Exception: Connection failed"},
       "Exception: Connection failed"},
      {"success as a number",
       [](FakeDaemon& d, const ordered_json& r) {
         // The number 1 fails as well.
         d.respond(r, {{"success", 1}});
       },
       {"VpnStatus.disconnected / Exception: Connection failed"},
       "Exception: Connection failed"},
      {"bring-up failure",
       [](FakeDaemon& d, const ordered_json& r) {
         // A failure during bring-up: the daemon's events give connecting and a disconnected
         // carrying the reason, then the response adds its error as an Exception.
         d.send(
             R"({"type":"stateChanged","vpn_state":"connecting"})"
             "\n"
             R"({"type":"stateChanged","vpn_state":"disconnected","reason":"start xray: exec format error"})"
             "\n");
         d.respond(
             r,
             {{"success", false}, {"error", "start xray: exec format error"}, {"vpn_state", "disconnected"}});
       },
       {"VpnStatus.connecting", "VpnStatus.disconnected / start xray: exec format error",
        "VpnStatus.disconnected / Exception: start xray: exec format error"},
       "Exception: start xray: exec format error"},
      {"connection lost",
       [](FakeDaemon& d, const ordered_json&) { d.closeNewest(); },
       {"VpnStatus.disconnected / Bad state: Connection lost",
        "VpnStatus.disconnected / service_disconnected"},
       "Bad state: Connection lost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh endpoint per case, so each case's request is at index 0.
    FakeDaemon caseDaemon;
    // Replacing ipc destroys the previous case's client; that case's service, local to its
    // iteration, is already gone.
    ipc = std::make_unique<ServiceIpc>(QHostAddress(QHostAddress::LocalHost), caseDaemon.port(),
                                       ServiceIpc::Timing{}, ownedByThisUser());
    VpnService service(ipc.get());
    std::vector<std::string> seen;
    QObject::connect(&service, &VpnService::stateStream,
                     [&](const VpnConnectionState::Ptr& state) { seen.push_back(brief(state)); });
    ASSERT_TRUE(QCoro::waitFor(ipc->connect()));
    // Drops the lines logged while the client connected, so only this case's error is compared.
    log.clear();

    auto connect = service.connect(testProfile("192.0.2.10"));
    ASSERT_TRUE(caseDaemon.waitForRequests(1));
    c.answer(caseDaemon, caseDaemon.requests()[0]);
    QCoro::waitFor(std::move(connect));
    // The case's states plus the first connecting.
    const size_t expectedCount = c.states.size() + 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= expectedCount; }, 5000));
    // A short wait so that a state beyond the expected ones would show in the comparison.
    QTest::qWait(50);
    std::vector<std::string> expected = {"VpnStatus.connecting"};
    expected.insert(expected.end(), c.states.begin(), c.states.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(log.linesStartingWith("[VPN] Error: "),
              QStringList{QStringLiteral("[VPN] Error: ") + c.failure});
    // Disposed before caseDaemon is destroyed at the end of the iteration.
    ipc->dispose();
  }
}

// A response nested deeper than a line may be is dropped unread, like any unusable line: the
// command waits on, and times out.
TEST_F(VpnServiceTest, AResponseNestedTooDeepIsDroppedAndTheConnectTimesOut) {
  ServiceIpc::Timing timing;
  // Short, because the dropped response leaves only the timeout to end the connect.
  timing.commandTimeout = 300ms;
  makeService(timing);
  connectIpc();
  auto connect = vpn->connect(testProfile("192.0.2.10"));
  ASSERT_TRUE(daemon.waitForRequests(1));
  // 500000 levels, far past the 64 allowed: the whole line is dropped with a parse error and the
  // response is never seen.
  daemon.send(QByteArray::fromStdString(R"({"type":"response","id":"1","success":false,"error":)" +
                                        std::string(500000, '[') + std::string(500000, ']') + "}\n"));
  QCoro::waitFor(std::move(connect));
  ASSERT_TRUE(waitForStates(2));
  EXPECT_EQ(brief(states.back()), "VpnStatus.disconnected / TimeoutException: Command timed out: connect");
  EXPECT_EQ(log.linesStartingWith("[IPC] Parse error: "), QStringList{"[IPC] Parse error: nested deeper than 64 levels"});
}

// The daemon's error is shown as it came, and logged inert.
TEST_F(VpnServiceTest, DaemonTextIsLoggedWithItsControlsEscaped) {
  connectIpc();
  auto connect = vpn->connect(testProfile("192.0.2.10"));
  ASSERT_TRUE(daemon.waitForRequests(1));
  const std::string error = "start xray: \x1b[2J\xE2\x80\xAEgnp.exe";  // clear screen, right-to-left
  daemon.respond(daemon.requests()[0], {{"success", false}, {"error", error}});
  QCoro::waitFor(std::move(connect));
  ASSERT_TRUE(waitForStates(2));
  // The state keeps the daemon's text unchanged, with only the Exception: prefix added.
  EXPECT_EQ(states.back()->errorMessage(), "Exception: " + QString::fromStdString(error));
  EXPECT_EQ(log.linesStartingWith("[VPN] Error: "),
            QStringList{"[VPN] Error: Exception: start xray: \\u001b[2J\\u202egnp.exe"});
}

// Another program on the daemon's port shows on the home screen as the reason of "disconnected".
TEST_F(VpnServiceTest, AnEndpointOfAnotherOwnerShowsAsTheReason) {
  ipc = std::make_unique<ServiceIpc>(QHostAddress(QHostAddress::LocalHost), daemon.port(), ServiceIpc::Timing{},
                                     [] { return std::optional<uid_t>(geteuid() + 1); });
  vpn = std::make_unique<VpnService>(ipc.get());
  QObject::connect(vpn.get(), &VpnService::stateStream,
                   [this](const VpnConnectionState::Ptr& state) { states.push_back(state); });
  // connect returns false, and the service publishes one disconnected state naming the address and
  // port.
  EXPECT_FALSE(QCoro::waitFor(ipc->connect()));
  ASSERT_TRUE(waitForStates(1));
  EXPECT_EQ(brief(states[0]), QStringLiteral("VpnStatus.disconnected / The service on 127.0.0.1:%1 is not the "
                                             "Ostrivel daemon")
                                  .arg(daemon.port())
                                  .toStdString());
  // Disposed before the fixture's FakeDaemon goes away.
  ipc->dispose();
}

TEST_F(VpnServiceTest, AnUnansweredConnectTimesOut) {
  ServiceIpc::Timing timing;
  // The fake never answers, so only the 200 ms timeout ends the connect.
  timing.commandTimeout = 200ms;
  makeService(timing);
  connectIpc();
  QCoro::waitFor(vpn->connect(testProfile("192.0.2.10")));
  ASSERT_TRUE(waitForStates(2));
  EXPECT_EQ(brief(states.back()), "VpnStatus.disconnected / TimeoutException: Command timed out: connect");
}

TEST_F(VpnServiceTest, WithoutTheDaemonTheAddressAndGatewayAreStillLookedUp) {
  // No connectIpc: the client is never connected, yet the address is resolved and the gateway
  // looked up before the send fails.
  makeService();
  QCoro::waitFor(vpn->connect(testProfile("localhost")));
  ASSERT_TRUE(waitForStates(2));
  EXPECT_EQ(briefs(),
            (std::vector<std::string>{"VpnStatus.connecting",
                                      "VpnStatus.disconnected / Bad state: Not connected to daemon"}));
  // One route call, for the gateway.
  EXPECT_EQ(sim.calls("route").size(), 1u);
  EXPECT_EQ(log.linesStartingWith("[VPN]"),
            (QStringList{"[VPN] server=localhost ip=127.0.0.1 gateway=10.1.2.3",
                         "[VPN] Error: Bad state: Not connected to daemon"}));
}

TEST_F(VpnServiceTest, WithoutAGatewayLineNothingIsSent) {
  connectIpc();
  // Nothing clears the flag from the first setup, so the second pass meets both the flag and the
  // failing route.
  const std::function<void()> setups[] = {
      [&] { sim.setFlag("no_gateway"); }, [&] { sim.failOn("route"); },  // exit 1, nothing on standard output
  };
  for (const auto& setup : setups) {
    states.clear();
    setup();
    QCoro::waitFor(vpn->connect(testProfile("192.0.2.10")));
    ASSERT_TRUE(waitForStates(2));
    // Both end before any send, with the same text.
    EXPECT_EQ(brief(states.back()), "VpnStatus.disconnected / Exception: Cannot determine gateway");
  }
  QTest::qWait(50);
  // The short wait lets a late request arrive before checking that none came.
  EXPECT_TRUE(daemon.requests().isEmpty());
}

TEST_F(VpnServiceTest, ARouteProgramMissingFromThePathFailsTheConnect) {
  makeService();
  QTemporaryDir emptyDir;
  const QByteArray path = qgetenv("PATH");
  // With an empty folder as PATH, route cannot be found; PATH is restored once the connect has
  // finished.
  qputenv("PATH", emptyDir.path().toLocal8Bit());
  QCoro::waitFor(vpn->connect(testProfile("192.0.2.10")));
  qputenv("PATH", path);
  ASSERT_TRUE(waitForStates(2));
  EXPECT_EQ(states.back()->status(), VpnStatus::disconnected);
  ASSERT_TRUE(states.back()->errorMessage());
  EXPECT_FALSE(states.back()->errorMessage()->isEmpty());
  // The text is present and not empty, but lacks the Exception: prefix that the gateway failure
  // carries.
  EXPECT_FALSE(states.back()->errorMessage()->startsWith("Exception: "));
}

TEST_F(VpnServiceTest, DaemonEventsSetTheStatus) {
  struct Case {
    const char* line;
    const char* state;  // nullptr: ignored
  };
  // Only stateChanged lines with a known vpn_state string publish a state. A reason that is empty,
  // null or not a string is dropped; an unknown, missing or non-string state, another type, or no
  // type publishes nothing.
  const Case cases[] = {
      {R"({"type":"stateChanged","vpn_state":"connecting"})", "VpnStatus.connecting"},
      {R"({"type":"stateChanged","vpn_state":"disconnecting","reason":"x"})", "VpnStatus.disconnecting"},
      {R"({"type":"stateChanged","vpn_state":"disconnected","reason":"service_disconnected"})",
       "VpnStatus.disconnected / service_disconnected"},
      {R"({"type":"stateChanged","vpn_state":"disconnected","reason":""})", "VpnStatus.disconnected"},
      {R"({"type":"stateChanged","vpn_state":"disconnected","reason":null})", "VpnStatus.disconnected"},
      {R"({"type":"stateChanged","vpn_state":"paused"})", nullptr},
      {R"({"type":"stateChanged"})", nullptr},
      {R"({"type":"stateChanged","vpn_state":null})", nullptr},
      {R"({"type":"stateChanged","vpn_state":2})", nullptr},
      // A reason of another type counts as absent.
      {R"({"type":"stateChanged","vpn_state":"disconnected","reason":7})", "VpnStatus.disconnected"},
      {R"({"type":"stateChanged","vpn_state":"disconnected","reason":[["x"]]})", "VpnStatus.disconnected"},
      {R"({"type":"stateChanged","vpn_state":"disconnected","reason":{"a":"x"}})", "VpnStatus.disconnected"},
      {R"({"type":"status","vpn_state":"connecting"})", nullptr},
      {R"({"vpn_state":"connecting"})", nullptr},
  };
  connectIpc();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    states.clear();
    daemon.send(QByteArray(c.line) + "\n");
    if (c.state) {
      ASSERT_TRUE(waitForStates(1));
      EXPECT_EQ(brief(states[0]), c.state);
    }
    // The 30 ms wait lets a wrongly published state arrive before the count, also for ignored
    // lines.
    QTest::qWait(30);
    EXPECT_EQ(states.size(), c.state ? 1u : 0u);
  }
}

TEST_F(VpnServiceTest, TheConnectedTimeRunsFromTheFirstConnectedEventUntilADisconnectedOne) {
  connectIpc();
  daemon.send(R"({"type":"stateChanged","vpn_state":"connected"})"
              "\n");
  ASSERT_TRUE(waitForStates(1));
  // Half a second later the same event comes again.
  QTest::qWait(500);
  // A repeated "connected" neither restarts the clock nor the timer.
  daemon.send(R"({"type":"stateChanged","vpn_state":"connected"})"
              "\n");
  // states[1] answers the repeated event with zero duration; states[2] is the first tick.
  ASSERT_TRUE(waitForStates(3, 3000));
  EXPECT_EQ(states[1]->connectionDuration(), 0us);
  // Example: first event at 0 s, repeat at about 0.5 s, tick at about 1 s reading 1 s; a clock
  // restarted by the repeat would read about 0.5 s.
  EXPECT_NEAR(states[2]->connectionDuration() / 1.0s, 1.0, 0.3);

  daemon.send(R"({"type":"stateChanged","vpn_state":"disconnected"})"
              "\n");
  ASSERT_TRUE(waitForStates(4));
  EXPECT_EQ(brief(states[3]), "VpnStatus.disconnected");
  // The disconnected state has zero connected time.
  EXPECT_EQ(states[3]->connectionDuration(), 0us);
  // 1.3 s is longer than a tick interval, so a timer still running would add a state.
  QTest::qWait(1300);
  EXPECT_EQ(states.size(), 4u) << "no ticks after the tunnel went down";
}

TEST_F(VpnServiceTest, DisconnectEndsInTheInitialStateWhateverTheDaemonSays) {
  makeService();
  // First with no daemon: the request fails, yet the service still ends in its initial state and
  // only logs the error.
  QCoro::waitFor(vpn->disconnect());
  ASSERT_TRUE(waitForStates(2));
  EXPECT_EQ(brief(states[0]), "VpnStatus.disconnecting");
  EXPECT_EQ(states[1], VpnConnectionState::initial());
  EXPECT_EQ(log.linesStartingWith("[VPN]"),
            QStringList{"[VPN] Disconnect error: Bad state: Not connected to daemon"});

  states.clear();
  connectIpc();
  daemon.send(R"({"type":"stateChanged","vpn_state":"connected"})"
              "\n");
  ASSERT_TRUE(waitForStates(1));
  auto disconnect = vpn->disconnect();
  ASSERT_TRUE(daemon.waitForRequests(1));
  // The failed attempt above sent nothing, so this client's first request carries id 1.
  EXPECT_EQ(daemon.received(0), R"({"type":"disconnect","id":"1"})"
                                "\n");
  daemon.send(R"({"type":"stateChanged","vpn_state":"disconnecting"})"
              "\n"
              R"({"type":"stateChanged","vpn_state":"disconnected"})"
              "\n");
  // Five states follow: the connected event, the service's own disconnecting, the daemon's
  // disconnecting and disconnected, and the initial state last.
  daemon.respond(daemon.requests()[0], {{"success", true}, {"vpn_state", "disconnected"}});
  QCoro::waitFor(std::move(disconnect));
  ASSERT_TRUE(waitForStates(5));
  EXPECT_EQ(briefs(), (std::vector<std::string>{"VpnStatus.connected", "VpnStatus.disconnecting",
                                                "VpnStatus.disconnecting", "VpnStatus.disconnected",
                                                "VpnStatus.disconnected"}));
  EXPECT_EQ(states[4], VpnConnectionState::initial());
  // No ticks follow: the timer stopped with the disconnect.
  QTest::qWait(1300);
  EXPECT_EQ(states.size(), 5u) << "the timer stopped";
}

TEST_F(VpnServiceTest, AfterDisposeNothingIsPublished) {
  connectIpc();
  daemon.send(R"({"type":"stateChanged","vpn_state":"connected"})"
              "\n");
  ASSERT_TRUE(waitForStates(1));
  // After dispose nothing more is published, neither the daemon's event nor the connect's states
  // or ticks, though the connect still sends its request.
  vpn->dispose();
  daemon.send(R"({"type":"stateChanged","vpn_state":"disconnected"})"
              "\n");
  auto connect = vpn->connect(testProfile("192.0.2.10"));
  ASSERT_TRUE(daemon.waitForRequests(1));
  daemon.respond(daemon.requests()[0], {{"success", true}});
  QCoro::waitFor(std::move(connect));
  QTest::qWait(1300);
  EXPECT_EQ(states.size(), 1u);
}

TEST_F(VpnServiceTest, DestroyingTheServiceDuringAConnectIsSafe) {
  connectIpc();
  auto connect = vpn->connect(testProfile("192.0.2.10"));
  ASSERT_TRUE(daemon.waitForRequests(1));
  // The service is destroyed while its connect waits; the response arriving afterwards must not
  // produce the Connected log line.
  vpn.reset();
  daemon.respond(daemon.requests()[0], {{"success", true}});
  QCoro::waitFor(std::move(connect));
  QTest::qWait(50);
  EXPECT_TRUE(log.linesStartingWith("[VPN] Connected!").isEmpty());
}

}  // namespace
