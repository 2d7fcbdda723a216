// VpnService and ServiceIpc against the real daemon binary, which drives the simulated platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "log_capture.h"
#include "test_profile.h"
#include "providers/connection_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/providers.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "services/vpn_service.h"
#include "sim_platform.h"
#include "state_brief.h"

using namespace std::chrono_literals;

namespace {

// The daemon run from a folder of its own, as installed: the executable (a link to the build's)
// with the outside programs beside it, started by the simulated launchd, which runs it as this
// test's user and records that uid: the app's platform trusts the daemon's port for that owner.
class Daemon {
 public:
  // Sets up the daemon's own folder: links to the built daemon and to the simulation's helper
  // programs, a plist built for that daemon and folder, then a load through the simulated
  // launchctl. With withXray false one helper is not linked, which
  // ABringUpFailureShowsTheDaemonsText relies on.
  explicit Daemon(bool withXray = true) {
    // Must name the folder of the built daemon; if it is unset the daemon link has nothing to
    // point at, and waitUntilListening gives up after its minute.
    const QString buildBin = qEnvironmentVariable("OSTRIVEL_BIN_DIR");
    const QString simBin = QString::fromStdString(sim::SimPlatform::binDir().string());
    QFile::link(buildBin + "/ostrivel-daemon", path("ostrivel-daemon"));
    if (withXray) QFile::link(simBin + "/xray", path("xray"));
    QFile::link(simBin + "/tun2socks", path("tun2socks"));
    QFile plist(path("com.ostrivel.daemon.plist"));
    plist.open(QIODevice::WriteOnly);
    // The daemon's log later appears in this folder, where waitUntilListening reads it.
    plist.write(ServiceInstaller::buildPlist(path("ostrivel-daemon"), m_dir.path()).toUtf8());
    plist.close();
    launchctl({QStringLiteral("load"), QStringLiteral("-w"), plist.fileName()});
  }
  // Members are destroyed after this body runs, so the job is booted out before m_dir and its
  // links go away, and the next Daemon's load starts a fresh job.
  ~Daemon() { launchctl({QStringLiteral("bootout"), QStringLiteral("system/com.ostrivel.daemon")}); }

  // Whether this daemon (not another one on the machine) listens. Another worktree's tests may
  // hold the port for a while; a daemon that could not take it has exited and is started again.
  bool waitUntilListening() {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // Polls with the event loop running, for up to 60 s. Each poll rereads the whole log; after 2
    // s without the line, kickstart -k restarts the job and the 2 s start over. Example: if
    // another daemon holds the port for 5 s, restarts come at about 2 s and 4 s, and the one at
    // about 6 s can listen.
    return QTest::qWaitFor(
        [&] {
          QFile log(path("ostrivel-daemon.log"));
          if (log.open(QIODevice::ReadOnly) && log.readAll().contains("[Server] Listening on")) return true;
          if (sinceStart.elapsed() > 2000) {
            launchctl({QStringLiteral("kickstart"), QStringLiteral("-k"), QStringLiteral("system/com.ostrivel.daemon")});
            sinceStart.restart();
          }
          return false;
        },
        60000);
  }

  // A path inside the temporary folder, which is removed together with the Daemon.
  QString path(const QString& name) const { return m_dir.filePath(name); }

 private:
  // The simulated launchctl. Its calls are recorded (the job inherits its environment, and the
  // daemon's calls must be).
  static void launchctl(const QStringList& arguments) {
    // Runs the simulation's launchctl from its bin folder and waits up to 15 s. Its exit status is
    // not read, so a failed load shows only as a daemon that never listens.
    QProcess tool;
    tool.start(QString::fromStdString((sim::SimPlatform::binDir() / "launchctl").string()), arguments);
    tool.waitForFinished(15000);
  }

  QTemporaryDir m_dir;
};

class VpnEndToEndTest : public ::testing::Test {
 protected:
  // The daemon must log that it listens before ipc.connect runs; connecting earlier could reach
  // nothing, or another daemon holding the port.
  void start(bool withXray = true) {
    daemon = std::make_unique<Daemon>(withXray);
    ASSERT_TRUE(daemon->waitUntilListening());
    ASSERT_TRUE(QCoro::waitFor(ipc.connect()));
  }

  // Each recorded state as text from brief, in the order the service emitted them.
  std::vector<std::string> briefs() const {
    std::vector<std::string> result;
    for (const auto& state : states) result.push_back(brief(state));
    return result;
  }

  // True once at least count states are in; states arriving later are still appended.
  bool waitForStates(size_t count, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return states.size() >= count; }, timeoutMs);
  }

  // Declared first so the daemon ends before the simulation's processes are cleared away.
  sim::SimPlatform sim;
  LogCapture log;
  std::unique_ptr<Daemon> daemon;
  ServiceIpc ipc;
  // Holds a pointer to ipc, declared just before it, so the service is destroyed before the client
  // it uses.
  VpnService vpn{&ipc};
  std::vector<VpnConnectionState::Ptr> states;

  void SetUp() override {
    // Subscribed in SetUp, before any test step, so the first state of a connect is recorded.
    QObject::connect(&vpn, &VpnService::stateStream,
                     [this](const VpnConnectionState::Ptr& state) { states.push_back(state); });
  }
};

TEST_F(VpnEndToEndTest, ConnectAndDisconnectThroughTheDaemon) {
  start();
  QCoro::waitFor(vpn.connect(testProfile()));
  // Six states: the connect's own connecting, the daemon's connecting and connected events, the
  // response's connected, then two ticks.
  ASSERT_TRUE(waitForStates(6));
  EXPECT_EQ(briefs(),
            (std::vector<std::string>{"VpnStatus.connecting", "VpnStatus.connecting", "VpnStatus.connected",
                                      "VpnStatus.connected", "VpnStatus.connected", "VpnStatus.connected"}));
  // Ticks come about one second apart; 0.3 s of slack absorbs event-loop delays.
  EXPECT_NEAR(states[4]->connectionDuration() / 1.0s, 1.0, 0.3);
  EXPECT_NEAR(states[5]->connectionDuration() / 1.0s, 2.0, 0.3);
  EXPECT_TRUE(sim.interfaceExists("utun99"));
  // Among the simulated route calls there must be a host route to the server's address through the
  // gateway.
  const auto routes = sim.calls("route");
  EXPECT_NE(std::find(routes.begin(), routes.end(),
                      sim::SimPlatform::Call{"route", "-n", "add", "-host", "192.0.2.10", "192.168.1.1"}),
            routes.end());

  states.clear();
  QCoro::waitFor(vpn.disconnect());
  // Ticks from the still-running timer may land after the clear; briefsWithoutTicks leaves them
  // out of both the count and the comparison.
  ASSERT_TRUE(QTest::qWaitFor([&] { return briefsWithoutTicks(states).size() >= 4; }, 10000));
  // A pause so that one state too many would also show in the comparison.
  QTest::qWait(100);
  EXPECT_EQ(briefsWithoutTicks(states),
            (std::vector<std::string>{"VpnStatus.disconnecting", "VpnStatus.disconnecting",
                                      "VpnStatus.disconnected", "VpnStatus.disconnected"}));
  // The service ends in its initial state, with nothing of the connection left.
  EXPECT_EQ(states.back(), VpnConnectionState::initial());
  EXPECT_FALSE(sim.interfaceExists("utun99"));
}

// The road of a press of the connection button, through the app's own shared objects.
TEST_F(VpnEndToEndTest, TheConnectionButtonConnectsAndDisconnectsThroughTheDaemon) {
  start();
  QTemporaryDir config;  // the app's preferences stay in here
  // Together with the organization name, this points the app's preferences into the temporary
  // folder, away from this user's own.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QCoreApplication::setOrganizationName(QStringLiteral("ostrivel-test"));
  ProviderContainer app;
  // The container's ServiceIpc is connected here, as start() did only for the fixture's own
  // client.
  ASSERT_TRUE(QCoro::waitFor(app.read(serviceIpcProvider).connect()));
  // The link comes with a leading space and a trailing newline, and the import must still succeed.
  ASSERT_TRUE(QCoro::waitFor(
      app.read(profileProvider)
          .importFromUri(QStringLiteral(
              " vless://b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443?pbk=key&sni=a.example#A\n"))));
  ConnectionNotifier& connection = app.read(connectionProvider);
  std::vector<VpnConnectionState::Ptr> seen;
  // stateChanged carries no value, so each emission reads connection.state() at that moment.
  QObject::connect(&connection, &ConnectionNotifier::stateChanged,
                   [&] { seen.push_back(connection.state()); });

  // From the disconnected start, the first toggle connects with the imported profile.
  QCoro::waitFor(connection.toggleConnection());
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 4; }, 10000));
  EXPECT_EQ(briefsWithoutTicks(seen),
            (std::vector<std::string>{"VpnStatus.connecting", "VpnStatus.connecting", "VpnStatus.connected",
                                      "VpnStatus.connected"}));
  // The daemon has started a helper process in the simulation.
  EXPECT_FALSE(sim.running("tun2socks").empty());

  seen.clear();
  // The second toggle, with the tunnel up, disconnects.
  QCoro::waitFor(connection.toggleConnection());
  ASSERT_TRUE(QTest::qWaitFor([&] { return briefsWithoutTicks(seen).size() >= 4; }, 10000));
  EXPECT_EQ(briefsWithoutTicks(seen),
            (std::vector<std::string>{"VpnStatus.disconnecting", "VpnStatus.disconnecting",
                                      "VpnStatus.disconnected", "VpnStatus.disconnected"}));
  EXPECT_EQ(connection.state(), VpnConnectionState::initial());
  // The helper process ends within 5 s of the disconnect.
  EXPECT_TRUE(QTest::qWaitFor([&] { return sim.running("tun2socks").empty(); }, 5000));
}

TEST_F(VpnEndToEndTest, TheDaemonRefusesASecondConnect) {
  start();
  QCoro::waitFor(vpn.connect(testProfile()));
  // Four states mean the first connect has reached connected.
  ASSERT_TRUE(waitForStates(4));
  states.clear();
  QCoro::waitFor(vpn.connect(testProfile()));
  ASSERT_TRUE(waitForStates(2));
  // states[0] is the second connect's own connecting; states[1] carries the daemon's refusal.
  EXPECT_EQ(brief(states[1]), "VpnStatus.disconnected / Exception: already connected");
}

TEST_F(VpnEndToEndTest, ABringUpFailureShowsTheDaemonsText) {
  struct Case {
    const char* name;
    std::function<void(sim::SimPlatform&)> setUp;
    bool withXray;
    const char* prefix;
  };
  // Each case sets up a failure the daemon meets during bring-up, and the text its error must
  // start with.
  const Case cases[] = {
      {"no xray", [](sim::SimPlatform&) {}, false, "start xray: "},
      {"interface address", [](sim::SimPlatform& s) { s.failOn("ifconfig", "198.18.0.1"); }, true,
       "set tun ip: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Failures set by the earlier case are cleared before this case adds its own.
    sim.clearFailures();
    c.setUp(sim);
    // Daemon, client and service belong to the loop body and end with each iteration, so every
    // case starts with a fresh daemon; the fixture's members are not used here.
    Daemon caseDaemon(c.withXray);
    ASSERT_TRUE(caseDaemon.waitUntilListening());
    ServiceIpc caseIpc;
    VpnService caseVpn(&caseIpc);
    std::vector<std::string> seen;
    QObject::connect(&caseVpn, &VpnService::stateStream,
                     [&](const VpnConnectionState::Ptr& state) { seen.push_back(brief(state)); });
    ASSERT_TRUE(QCoro::waitFor(caseIpc.connect()));

    QCoro::waitFor(caseVpn.connect(testProfile()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 4; }, 10000));
    QTest::qWait(100);
    // Exactly four: connecting, the daemon's connecting, then two disconnected states; the 100 ms
    // pause lets a fifth show up if there is one.
    ASSERT_EQ(seen.size(), 4u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[1], "VpnStatus.connecting");
    // The daemon's "disconnected" event carries the failure as its reason, the response as its error.
    const std::string down = "VpnStatus.disconnected / ";
    ASSERT_TRUE(seen[2].starts_with(down + c.prefix)) << seen[2];
    // Example: after "VpnStatus.disconnected / start xray: X" must come "VpnStatus.disconnected /
    // Exception: start xray: X".
    EXPECT_EQ(seen[3], down + "Exception: " + seen[2].substr(down.size()));
  }
}

TEST_F(VpnEndToEndTest, WithoutAGatewayNothingReachesTheDaemon) {
  // Set before the daemon starts; the app's gateway lookup then fails, no connect request is sent,
  // and no helper call is recorded.
  sim.setFlag("no_gateway");
  start();
  QCoro::waitFor(vpn.connect(testProfile()));
  ASSERT_TRUE(waitForStates(2));
  QTest::qWait(100);
  EXPECT_EQ(briefs(),
            (std::vector<std::string>{"VpnStatus.connecting",
                                      "VpnStatus.disconnected / Exception: Cannot determine gateway"}));
  EXPECT_TRUE(sim.calls("xray").empty());
}

TEST_F(VpnEndToEndTest, WithoutTheDaemonTheConnectFailsAsNotConnected) {
  // start() is never called: no daemon runs and ipc is never connected.
  QCoro::waitFor(vpn.connect(testProfile()));
  ASSERT_TRUE(waitForStates(2));
  EXPECT_EQ(brief(states[1]), "VpnStatus.disconnected / Bad state: Not connected to daemon");
}

}  // namespace
