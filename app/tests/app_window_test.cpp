// The real root QML over the real core, offscreen: the gate in the stored language, the window's
// size limits, and an install through the simulated administrator prompt that starts the real
// daemon and leads to the ready page.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <QtQml/QQmlExtensionPlugin>

#include "installer_test_support.h"
#include "providers/provider_container.h"
#include "providers/providers.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "screens/gate_services.h"
#include "screens/item_finder.h"
#include "screens/object_names.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "services/storage_service.h"
#include "sim_platform.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

using namespace std::chrono_literals;

void plainFrame(QWindow&) {}

class AppWindowTest : public testing::Test {
 protected:
  AppWindowTest() {
    // Where the preference store lives for this run; read by QSettings on first use.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QDir().mkpath(root.filePath(QStringLiteral("LaunchDaemons")));
    installer_test::layOutAppFolder(root.filePath(QStringLiteral("app")));
  }
  ~AppWindowTest() override { sim.stopAll(); }

  // The installer of the app, pointed at private system folders; it finds the daemon this build made
  // in a folder laid out like the app's.
  ServiceInstallerConfig installerConfig() const {
    return {.launchDaemonsDir = root.filePath(QStringLiteral("LaunchDaemons")),
            .helperToolsDir = root.filePath(QStringLiteral("PrivilegedHelperTools/com.ostrivel.daemon")),
            .tempDir = root.path(),
            .logDir = root.filePath(QStringLiteral("var/log")),
            .executableDir = root.filePath(QStringLiteral("app")),
            .probePause = 200ms};
  }

  QQuickItem* item(const QString& name) const { return items::find(*shell->window(), name); }
  bool shows(const QString& name) const { return items::showing(*shell->window(), name) != nullptr; }
  // Walks the visual tree, which is what the window shows.
  static void collect(QQuickItem* parent, std::vector<QQuickItem*>& out) {
    for (QQuickItem* child : parent->childItems()) {
      out.push_back(child);
      collect(child, out);
    }
  }
  // The texts of the visible labels under `parent`.
  QStringList texts(QQuickItem* parent) const {
    QStringList out;
    std::vector<QQuickItem*> all;
    collect(parent, all);
    for (QQuickItem* child : all) {
      const QVariant text = child->property("text");
      if (child->isVisible() && text.isValid() && !text.toString().isEmpty()) out << text.toString();
    }
    return out;
  }

  void start() {
    scope = std::make_unique<AppScope>(
        container, std::make_unique<DaemonGateServices>(installer, container.read(serviceIpcProvider)));
    shell = std::make_unique<AppShell>(&plainFrame);
    ASSERT_TRUE(shell->start());
  }

  QTemporaryDir config;
  QTemporaryDir root;
  sim::SimPlatform sim;
  ServiceInstaller installer{installerConfig()};
  ProviderContainer container;
  std::unique_ptr<AppScope> scope;
  std::unique_ptr<AppShell> shell;
};

TEST_F(AppWindowTest, SetupInTheStoredLanguageThenInstallLeadsToTheReadyPage) {
  {
    StorageService earlierRun;
    QCoro::waitFor(earlierRun.saveLocale(QStringLiteral("en")));
  }
  start();
  QQuickWindow& window = *shell->window();
  EXPECT_EQ(window.title(), QStringLiteral("Ostrivel"));
  EXPECT_EQ(window.size(), QSize(420, 680));
  EXPECT_EQ(window.minimumSize(), QSize(380, 600));
  // No maximum: the toolkit's largest size.
  EXPECT_EQ(window.maximumSize(), QSize((1 << 24) - 1, (1 << 24) - 1));

  // Nothing installed, nothing answering: the setup view, in English, without an error box.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shows(ObjectNames::setupView()); }, 10000))
      << texts(shell->window()->contentItem()).join(QLatin1Char('|')).toStdString() << " view "
      << int(scope->serviceGate()->view()) << " found " << (item(ObjectNames::setupView()) != nullptr);
  const QStringList shown = texts(item(ObjectNames::setupView()));
  for (const char* text : {"Welcome to Ostrivel", "Fast & Secure VLESS + XTLS-Reality VPN", "Fast Connection",
                           "Strong Encryption", "One Click", "Start Setup"}) {
    EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
  }
  EXPECT_FALSE(shows(ObjectNames::errorBox()));
  EXPECT_FALSE(shows(ObjectNames::gateSpinner()));

  // The press goes through the window, as a user's would.
  QQuickItem* button = item(ObjectNames::installButton());
  ASSERT_TRUE(button);
  const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
  QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shows(ObjectNames::installSpinner()); }, 5000));
  EXPECT_FALSE(button->isEnabled());

  ASSERT_TRUE(QTest::qWaitFor([&] { return shows(ObjectNames::homeScreen()); }, 30000))
      << "error box: " << texts(item(ObjectNames::errorBox())).join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(shows(ObjectNames::setupView()));
  ASSERT_EQ(sim.calls("osascript").size(), 1u);
  EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("LaunchDaemons/com.ostrivel.daemon.plist"))));
}

TEST_F(AppWindowTest, AFirstRunIsJapaneseAndTheColumnFitsTheMinimumSize) {
  start();
  QQuickWindow& window = *shell->window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shows(ObjectNames::setupView()); }, 10000));
  EXPECT_TRUE(texts(item(ObjectNames::setupView())).contains(QStringLiteral("Ostrivel へようこそ")));

  // The platform's window manager stops a drag at the minimum size; at that size the whole column
  // still fits the width, and the button can be scrolled to.
  EXPECT_EQ(window.minimumSize(), QSize(380, 600));
  window.resize(window.minimumSize());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.width() == 380; }, 2000));
  QTest::qWait(50);
  QQuickItem* button = item(ObjectNames::installButton());
  ASSERT_TRUE(button);
  const QRectF onScreen = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
  EXPECT_GE(onScreen.left(), 0);
  EXPECT_LE(onScreen.right(), 380);
  EXPECT_GE(button->width(), 300);
}

}  // namespace
