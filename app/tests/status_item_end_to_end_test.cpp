// The window and the menu bar item side by side through a whole connect and disconnect: the real
// screens, the real item with its menu, the real core, the real daemon and the simulated macOS
// tools. At every change the item shows it checks that both faces show the same.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <set>
#include <QtQml/QQmlExtensionPlugin>

#include "core/l10n.h"
#include "installer_test_support.h"
#include "providers/profile_notifier.h"
#include "providers/provider_container.h"
#include "providers/providers.h"
#include "providers/service_ready.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "screens/gate_services.h"
#include "screens/object_names.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "sim_platform.h"
#include "tray/status_item.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

using namespace std::chrono_literals;
using N = ObjectNames;

const QString kLink = QStringLiteral(
    "vless://b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443"
    "?pbk=pubkey&sid=6ba85179&sni=www.example.com#Test");

void plainFrame(QWindow&) {}

QQuickItem* find(QQuickItem* parent, const QString& name) {
  for (QQuickItem* child : parent->childItems()) {
    if (child->objectName() == name) return child;
    if (QQuickItem* found = find(child, name)) return found;
  }
  return nullptr;
}

class StatusItemEndToEnd : public testing::Test {
 protected:
  StatusItemEndToEnd() {
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir().mkpath(root.filePath(QStringLiteral("LaunchDaemons")));
    sim.setGateway("10.1.2.3");
    installer_test::layOutAppFolder(appDir());
  }
  ~StatusItemEndToEnd() override { sim.stopAll(); }

  QString appDir() const { return root.filePath(QStringLiteral("app")); }
  QQuickItem* item(const QString& name) const { return find(shell->window()->contentItem(), name); }
  // Shown on screen: present, and it and every item above it visible and not transparent.
  bool shows(const QString& name) const {
    QQuickItem* found = item(name);
    for (QQuickItem* up = found; up; up = up->parentItem()) {
      if (!up->isVisible() || up->opacity() == 0) return false;
    }
    return found != nullptr;
  }
  QString text(const QString& name) const { return item(name)->property("text").toString(); }
  void click(const QString& name) {
    QQuickItem* target = item(name);
    ASSERT_TRUE(target) << name.toStdString();
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(shell->window(), Qt::LeftButton, {}, centre.toPoint());
  }

  // What the window shows, told the way the item's menu tells it.
  QString windowStateLine() const {
    QString line = text(N::statusText());
    if (shows(N::timeBox())) line += u' ' + text(N::timeText());
    return line;
  }
  void expectBothAgree() {
    ++checks;
    const QString state = windowStateLine();
    seen.insert(state.section(u' ', 0, 0));
    EXPECT_EQ(statusItem->stateAction()->text(), state);
    EXPECT_TRUE(statusItem->trayIcon().toolTip().contains(state));
    EXPECT_EQ(statusItem->serverAction()->isVisible(), shows(N::serverBox()));
    if (shows(N::serverBox())) {
      const QString label = t(QStringLiteral("server"), scope->home()->languageCode());
      EXPECT_EQ(statusItem->serverAction()->text(), label + ": " + text(N::serverValue()));
    }
    EXPECT_EQ(statusItem->toggleAction()->isEnabled(), scope->home()->pressable());
  }

  QTemporaryDir config;
  QTemporaryDir root;
  sim::SimPlatform sim;
  ServiceInstaller installer{{.launchDaemonsDir = root.filePath(QStringLiteral("LaunchDaemons")),
                              .helperToolsDir = root.filePath(QStringLiteral("PrivilegedHelperTools/daemon")),
                              .tempDir = root.path(),
                              .executableDir = appDir(),
                              .probePause = 200ms}};
  ProviderContainer container;
  std::unique_ptr<AppScope> scope;
  std::unique_ptr<AppShell> shell;
  std::unique_ptr<StatusItemViewModel> model;
  std::unique_ptr<StatusItem> statusItem;
  int checks = 0;
  std::set<QString> seen;
};

TEST_F(StatusItemEndToEnd, WindowAndItemAgreeThroughAConnectAndADisconnect) {
  scope = std::make_unique<AppScope>(
      container, std::make_unique<DaemonGateServices>(installer, container.read(serviceIpcProvider)));
  shell = std::make_unique<AppShell>(&plainFrame);
  ASSERT_TRUE(shell->start());
  model = std::make_unique<StatusItemViewModel>(*scope->home(), container.read(serviceReadyProvider));
  statusItem = std::make_unique<StatusItem>(*model, *shell->window(), StatusItem::Platform{});
  ASSERT_TRUE(QCoro::waitFor(container.read(profileProvider).importFromUri(kLink)));

  // Until the gate has found the service, the item cannot connect even with a profile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shows(N::installButton()); }, 10000));
  EXPECT_FALSE(statusItem->toggleAction()->isEnabled());
  statusItem->toggleAction()->trigger();
  QTest::qWait(100);
  EXPECT_EQ(scope->home()->status(), VpnStatus::disconnected);
  click(N::installButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shows(N::homeScreen()); }, 30000));
  ASSERT_TRUE(statusItem->toggleAction()->isEnabled());
  expectBothAgree();
  EXPECT_EQ(statusItem->stateAction()->text(), "未接続");
  EXPECT_EQ(statusItem->toggleAction()->text(), "接続");
  scope->home()->setLocale(QStringLiteral("en"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusItem->toggleAction()->text() == "Connect"; }, 2000));

  // From here every state change is checked in both faces, after both have taken it in (the
  // screen's bindings and the item were connected to the home view-model before this check).
  const QMetaObject::Connection check =
      QObject::connect(scope->home(), &HomeViewModel::changed, statusItem.get(), [this] { expectBothAgree(); });

  // Connect from the item's menu, then watch the time count in both.
  seen.clear();
  statusItem->toggleAction()->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shows(N::pulseRing()); }, 30000));
  EXPECT_EQ(model->icon(), StatusItemViewModel::Icon::connected);
  EXPECT_EQ(statusItem->toggleAction()->text(), "Disconnect");
  ASSERT_TRUE(QTest::qWaitFor([&] { return statusItem->stateAction()->text() == "Connected 00:00:02"; }, 5000));
  EXPECT_EQ(text(N::timeText()), "00:00:02");
  EXPECT_TRUE(sim.interfaceExists("utun99"));

  // Disconnect with the window's round button; the item follows.
  click(N::connectionButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->icon() == StatusItemViewModel::Icon::disconnected; }, 30000));
  EXPECT_EQ(statusItem->stateAction()->text(), "Disconnected");
  EXPECT_EQ(statusItem->toggleAction()->text(), "Connect");
  EXPECT_FALSE(sim.interfaceExists("utun99"));
  expectBothAgree();

  // Every state passed through both faces.
  EXPECT_EQ(seen, (std::set<QString>{"Disconnected", "Connecting...", "Connected", "Disconnecting..."}));
  EXPECT_GE(checks, 6);

  // No tray here: closing the window is not turned into hiding.
  QObject::disconnect(check);
  EXPECT_TRUE(shell->window()->close());
}

}  // namespace
