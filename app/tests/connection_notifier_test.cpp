// ConnectionNotifier: which press does what, and which states it takes over from the VPN service.
#include "providers/connection_notifier.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "fake_daemon.h"
#include "log_capture.h"
#include "providers/leak_protection_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/providers.h"
#include "services/service_ipc.h"
#include "services/storage_service.h"
#include "services/vpn_service.h"
#include "sim_platform.h"
#include "test_owner.h"

namespace {

const QString kLink = QStringLiteral(
    "vless://"
    "b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443?pbk=pubkey&sid=6ba85179&sni=www.example.com");

std::vector<std::string> types(const QList<nlohmann::ordered_json>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(r.value("type", ""));
  return out;
}

class ConnectionNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The container's storage is the app's own store: keep it inside a temporary folder.
    ASSERT_TRUE(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("ostrivel-test"));
    QCoreApplication::setApplicationName(QStringLiteral("connection_notifier_test"));
    QObject::connect(&notifier, &ConnectionNotifier::stateChanged,
                     [this] { states.push_back(notifier.state()); });
  }
  void TearDown() override { ipc.dispose(); }

  void connectIpc() {
    ASSERT_TRUE(QCoro::waitFor(ipc.connect()));
    ASSERT_TRUE(daemon.waitForConnections(1));
  }
  VpnStatus status() const { return notifier.state()->status(); }
  bool waitForStatus(VpnStatus wanted) {
    return QTest::qWaitFor([&] { return status() == wanted; }, 5000);
  }
  ProfileNotifier& profiles() { return container.read(profileProvider); }

  QTemporaryDir m_config;
  sim::SimPlatform sim;
  LogCapture log;
  FakeDaemon daemon;
  ServiceIpc ipc{QHostAddress(QHostAddress::LocalHost), daemon.port(), ServiceIpc::Timing{}, ownedByThisUser()};
  VpnService vpn{&ipc};
  ProviderContainer container;
  ConnectionNotifier notifier{vpn, container};
  std::vector<VpnConnectionState::Ptr> states;
};

TEST_F(ConnectionNotifierTest, WithoutAValidProfileAPressDoesNothingAtAll) {
  connectIpc();
  QTest::qWait(50);
  EXPECT_EQ(profiles().state(), nullptr);
  QCoro::waitFor(notifier.toggleConnection());

  // A stored profile that restores but is not valid (no public key) is not used either.
  QSettings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
            QCoreApplication::applicationName())
      .setValue(QStringLiteral("vless_profile"),
                QStringLiteral(R"({"uuid":"u","serverAddress":"192.0.2.10","port":443})"));
  ProviderContainer restarted;
  ASSERT_NE(restarted.read(profileProvider).state(), nullptr);
  ConnectionNotifier fresh(vpn, restarted);
  QCoro::waitFor(fresh.toggleConnection());
  QTest::qWait(100);

  EXPECT_TRUE(states.empty());
  EXPECT_EQ(fresh.state(), VpnConnectionState::initial());
  EXPECT_TRUE(daemon.requests().empty());
  EXPECT_TRUE(sim.calls().empty());  // not even the gateway was looked up
}

TEST_F(ConnectionNotifierTest, APressConnectsOrDisconnectsByStatus) {
  connectIpc();
  ASSERT_TRUE(QCoro::waitFor(profiles().importFromUri(kLink)));

  notifier.toggleConnection();  // disconnected: connect
  ASSERT_TRUE(daemon.waitForRequests(1));
  ASSERT_EQ(status(), VpnStatus::connecting);

  notifier.toggleConnection();  // connecting: disconnect, the connect under way goes on
  ASSERT_TRUE(daemon.waitForRequests(2));
  ASSERT_TRUE(waitForStatus(VpnStatus::disconnecting));

  notifier.toggleConnection();  // disconnecting with a valid profile: connect again
  ASSERT_TRUE(daemon.waitForRequests(3));
  ASSERT_TRUE(waitForStatus(VpnStatus::connecting));
  EXPECT_EQ(types(daemon.requests()), (std::vector<std::string>{"connect", "disconnect", "connect"}));

  const auto requests = daemon.requests();
  daemon.respond(requests[0], {{"success", true}, {"vpn_state", "connected"}});
  ASSERT_TRUE(waitForStatus(VpnStatus::connected));
  notifier.toggleConnection();  // connected: disconnect
  ASSERT_TRUE(daemon.waitForRequests(4));
  EXPECT_EQ(daemon.requests().last().value("type", ""), "disconnect");
}

// The switch's choice at the press goes into the request; without protection the request is the
// plain one, with no `protect` key at all.
TEST_F(ConnectionNotifierTest, AConnectAsksForLeakProtectionAsTheSwitchSays) {
  connectIpc();
  ASSERT_TRUE(QCoro::waitFor(profiles().importFromUri(kLink)));
  LeakProtectionNotifier& protection = container.read(leakProtectionProvider);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    QCoro::waitFor(protection.setEnabled(on));
    const qsizetype before = daemon.requests().size();
    notifier.toggleConnection();
    ASSERT_TRUE(daemon.waitForRequests(before + 1));
    const auto request = daemon.requests().last();
    EXPECT_EQ(request.contains("protect"), on);
    if (on) EXPECT_EQ(request["protect"], true);
    daemon.respond(request, {{"success", false}, {"error", "refused"}});
    ASSERT_TRUE(waitForStatus(VpnStatus::disconnected));
  }
}

TEST_F(ConnectionNotifierTest, ItTakesOverEachPublishedStateAsItIs) {
  connectIpc();
  daemon.send(R"({"type":"stateChanged","vpn_state":"connecting"})"
              "\n");
  daemon.send(R"({"type":"stateChanged","vpn_state":"disconnected","reason":"start xray: boom"})"
              "\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return states.size() == 2; }, 5000));
  EXPECT_EQ(states[0]->status(), VpnStatus::connecting);
  EXPECT_EQ(states[1]->errorMessage(), QStringLiteral("start xray: boom"));
}

TEST_F(ConnectionNotifierTest, ClearErrorAlwaysMakesANewStateWithoutMessage) {
  connectIpc();
  daemon.send(R"({"type":"stateChanged","vpn_state":"disconnected","reason":"service_disconnected"})"
              "\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return states.size() == 1; }, 5000));

  const auto cleared = notifier.clearError();
  EXPECT_EQ(cleared, notifier.state());
  EXPECT_FALSE(cleared->errorMessage());
  EXPECT_EQ(cleared->status(), VpnStatus::disconnected);
  notifier.clearError();  // nothing left to clear: still a new state, still told
  EXPECT_EQ(states.size(), 3u);
  EXPECT_NE(states[2], states[1]);
}

TEST_F(ConnectionNotifierTest, StatesPublishedBeforeTheHolderExistsAreNotSeen) {
  connectIpc();
  daemon.send(R"({"type":"stateChanged","vpn_state":"connecting"})"
              "\n");
  QTest::qWait(200);
  ConnectionNotifier late(vpn, container);
  EXPECT_EQ(late.state(), VpnConnectionState::initial());
}

TEST_F(ConnectionNotifierTest, ADisposedHolderNoLongerFollowsTheService) {
  connectIpc();
  notifier.dispose();
  daemon.send(R"({"type":"stateChanged","vpn_state":"connecting"})"
              "\n");
  QTest::qWait(200);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(notifier.state(), VpnConnectionState::initial());
}

}  // namespace
