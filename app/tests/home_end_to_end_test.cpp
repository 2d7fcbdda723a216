// The whole app offscreen, driven by objectName like a user: the real screens, the real core, the
// real daemon and the simulated macOS tools. Setup and install, an import through the dialog,
// connect and disconnect with leak protection, the protection switch turned off, a failing
// bring-up in the banner, language and theme, deleting the profile and uninstalling from the
// settings panel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include "providers/provider_container.h"
#include "providers/providers.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "screens/gate_services.h"
#include "screens/item_finder.h"
#include "screens/object_names.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "installer_test_support.h"
#include "sim_platform.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

using namespace std::chrono_literals;
using N = ObjectNames;

const QString kLink = QStringLiteral(
    "vless://b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443"
    "?pbk=pubkey&sid=6ba85179&sni=www.example.com#Test");

void plainFrame(QWindow&) {}

class HomeEndToEnd : public testing::Test {
 protected:
  HomeEndToEnd() {
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir().mkpath(root.filePath(QStringLiteral("LaunchDaemons")));
    sim.setGateway("10.1.2.3");
    sim.setServices(nlohmann::json::array({{{"name", "Wi-Fi"}, {"enabled", true}, {"dns", {"192.168.1.1"}}}}));
    installer_test::layOutAppFolder(appDir());
  }
  ~HomeEndToEnd() override { sim.stopAll(); }

  QString appDir() const { return root.filePath(QStringLiteral("app")); }
  QQuickWindow* window() const { return shell->window(); }
  QQuickItem* item(const QString& name) const { return items::find(*window(), name); }
  bool shows(const QString& name) const { return items::showing(*window(), name) != nullptr; }
  bool waitShows(const QString& name, bool shown = true, int ms = 10000) const {
    return QTest::qWaitFor([&] { return shows(name) == shown; }, ms);
  }
  // Waits until a dialog has opened and its entering transition (which scales it) has ended, and
  // then for one more frame: the dialog's layout is only polished before a frame, and until then
  // its controls are not yet where a click must land.
  bool waitOpened(const QString& dialog) const {
    if (!QTest::qWaitFor([&] { QQuickItem* d = item(dialog); return d && d->parent()->property("opened").toBool(); }, 10000))
      return false;
    QSignalSpy frame(window(), &QQuickWindow::frameSwapped);
    window()->update();
    return frame.wait(5000);
  }
  QString text(const QString& name) const { return item(name)->property("text").toString(); }
  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_TRUE(target) << name.toStdString();
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
  }
  HomeViewModel& home() { return *scope->home(); }

  QTemporaryDir config;
  QTemporaryDir root;
  sim::SimPlatform sim;
  ServiceInstaller installer{{.launchDaemonsDir = root.filePath(QStringLiteral("LaunchDaemons")),
                              .helperToolsDir = root.filePath(QStringLiteral("PrivilegedHelperTools/daemon")),
                              .tempDir = root.path(),
                              .logDir = root.filePath(QStringLiteral("var/log")),
                              .executableDir = appDir(),
                              .probePause = 200ms}};
  ProviderContainer container;
  std::unique_ptr<AppScope> scope;
  std::unique_ptr<AppShell> shell;
};

TEST_F(HomeEndToEnd, FromSetupToUninstall) {
  scope = std::make_unique<AppScope>(
      container, std::make_unique<DaemonGateServices>(installer, container.read(serviceIpcProvider)));
  scope->setUninstaller([this] { return installer.uninstall(); });
  shell = std::make_unique<AppShell>(&plainFrame);
  ASSERT_TRUE(shell->start());

  // Gate, setup, install, home: no profile yet.
  ASSERT_TRUE(waitShows(N::installButton()));
  click(N::installButton());
  ASSERT_TRUE(waitShows(N::homeScreen(), true, 30000));
  EXPECT_EQ(home().hintKey(), "noProfile");
  EXPECT_FALSE(shows(N::serverBox()));
  EXPECT_FALSE(shows(N::timeBox()));

  // Import a link through the dialog; it closes itself a second later.
  click(N::importButton());
  ASSERT_TRUE(waitOpened(N::importDialog()));
  item(N::importField())->setProperty("text", QStringLiteral("  ") + kLink + QStringLiteral("\n"));
  click(N::importConfirm());
  ASSERT_TRUE(waitShows(N::importMessage()));
  EXPECT_EQ(text(N::importMessage()), "接続情報をインポートしました");
  ASSERT_TRUE(waitShows(N::importDialog(), false, 5000));
  EXPECT_EQ(home().statusColor(), QColor(0x7C3AED));
  EXPECT_TRUE(shows(N::serverBox()));
  EXPECT_EQ(text(N::serverValue()), "192.0.2.10");

  // Connect: orange with turning arcs, then green with the pulse and the counting time.
  click(N::connectionButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shows(N::arcs()); }, 5000)) << home().statusKey().toStdString() << " pressable " << home().pressable() << " err " << home().errorMessage().toStdString();
  EXPECT_EQ(home().statusColor(), QColor(0xFF9800));
  ASSERT_TRUE(waitShows(N::pulseRing(), true, 30000));
  EXPECT_EQ(home().statusColor(), QColor(0x00C853));
  EXPECT_FALSE(shows(N::arcs()));
  ASSERT_TRUE(waitShows(N::timeBox()));
  EXPECT_EQ(text(N::timeText()), "00:00:00");
  ASSERT_TRUE(QTest::qWaitFor([&] { return text(N::timeText()) == "00:00:01"; }, 3000));
  const qreal width = item(N::timeText())->width();
  EXPECT_TRUE(home().pulse()->running());
  EXPECT_TRUE(sim.interfaceExists("utun99"));
  // Leak protection is on unless turned off: DNS through the tunnel, IPv6 refused.
  EXPECT_EQ(sim.services()[0]["dns"], nlohmann::json({"1.1.1.1", "1.0.0.1"}));
  EXPECT_TRUE(sim.routes().dump().find("\"::/1\"") != std::string::npos) << sim.routes().dump();

  // Disconnect.
  click(N::connectionButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return home().statusKey() == "disconnected"; }, 30000));
  EXPECT_FALSE(shows(N::timeBox()));
  EXPECT_FALSE(shows(N::pulseRing()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !home().pulse()->running(); }, 2000));
  EXPECT_GT(width, 0);
  EXPECT_EQ(sim.services()[0]["dns"], nlohmann::json({"192.168.1.1"}));

  // Leak protection turned off in the settings: the next connect leaves DNS alone.
  click(N::settingsButton());
  ASSERT_TRUE(waitOpened(N::settingsPanel()));
  EXPECT_TRUE(item(N::leakProtectionSwitch())->property("checked").toBool());
  click(N::leakProtectionSwitch());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !item(N::leakProtectionSwitch())->property("checked").toBool(); }, 2000));
  QTest::keyClick(window(), Qt::Key_Escape);
  ASSERT_TRUE(waitShows(N::settingsPanel(), false, 2000));
  const size_t networkCalls = sim.calls("networksetup").size();

  // A failing bring-up: its error in the banner, and the close mark removes it.
  sim.failOn("ifconfig", "198.18.0.1");
  click(N::connectionButton());
  ASSERT_TRUE(waitShows(N::errorBanner(), true, 30000));
  EXPECT_TRUE(home().errorMessage().startsWith("Exception: set tun ip: ")) << home().errorMessage().toStdString();
  click(N::errorClose());
  ASSERT_TRUE(waitShows(N::errorBanner(), false, 2000));
  sim.clearFailures();
  EXPECT_EQ(sim.calls("networksetup").size(), networkCalls);

  // English and dark.
  click(N::langEn());
  ASSERT_TRUE(QTest::qWaitFor([&] { return text(N::statusText()) == "Disconnected"; }, 2000));
  EXPECT_EQ(text(N::hintText()), "Click to connect");
  click(N::themeSwitch());
  ASSERT_TRUE(QTest::qWaitFor([&] { return home().themeSwitchTooltip() == "Light"; }, 2000));

  // Delete the profile from the settings: the panel closes at once, the button turns grey.
  click(N::settingsButton());
  ASSERT_TRUE(waitOpened(N::settingsPanel()));
  click(N::deleteEntry());
  ASSERT_TRUE(waitShows(N::settingsPanel(), false, 2000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return home().hintKey() == "noProfile"; }, 2000));
  EXPECT_EQ(home().statusColor(), QColor(0x8896AB));
  EXPECT_EQ(text(N::hintText()), "Import connection info to start");

  // Uninstall: awaited, then the panel closes; the home screen stays.
  click(N::settingsButton());
  ASSERT_TRUE(waitOpened(N::settingsPanel()));
  EXPECT_FALSE(shows(N::deleteEntry()));
  EXPECT_EQ(text(N::versionText()), "Ostrivel v1.0.0 (macOS)");
  click(N::uninstallEntry());
  ASSERT_TRUE(waitShows(N::settingsPanel(), false, 30000));
  EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("LaunchDaemons/com.ostrivel.daemon.plist"))));
  EXPECT_TRUE(shows(N::homeScreen()));
}

}  // namespace
