#pragma once

// The real root QML over the real core, in a window of a chosen size, with the stored language and
// theme of an earlier run, on one of the pages the window tests look at. No daemon: the gate's
// services answer as the page needs.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "providers/profile_notifier.h"
#include "providers/provider_container.h"
#include "providers/providers.h"
#include "providers/service_ready.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "screens/gate_services.h"
#include "screens/item_finder.h"
#include "services/storage_service.h"
#include "services/vpn_service.h"

namespace window_test {

// The setup view answers "not installed"; an install fails at once.
class NotInstalled final : public GateServices {
 public:
  QCoro::Task<bool> ensureReady() override { co_return false; }
  QCoro::Task<bool> install() override { co_return false; }
  QCoro::Task<bool> start() override { co_return false; }
  QCoro::Task<bool> connect() override { co_return false; }
};

enum class Page { setup, setupError, home };

inline const QString kLink = QStringLiteral(
    "vless://b831381d-6324-4d53-ad4f-8cda48b30811@edge-gateway-01.ap-northeast-1.tokyo.example-provider.net:443"
    "?pbk=pubkey&sid=6ba85179&sni=www.example.com#Test");

// A server given by address, so a connect needs no name lookup.
inline const QString kAddressLink = QStringLiteral(
    "vless://b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443?pbk=pubkey&sid=6ba85179&sni=www.example.com#Test");

inline void plainFrame(QWindow&) {}

class WindowTest : public testing::Test {
 protected:
  WindowTest() { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }

  // Starts the app afresh, as a new run over the same preference store.
  void start(Page page, const char* language = "en", const char* mode = "light", QSize size = {420, 680}) {
    stop();
    {
      StorageService earlierRun;
      QCoro::waitFor(earlierRun.saveLocale(QString::fromUtf8(language)));
      QCoro::waitFor(earlierRun.saveThemeMode(QString::fromUtf8(mode)));
    }
    container = std::make_unique<ProviderContainer>();
    scope = std::make_unique<AppScope>(*container, std::make_unique<NotInstalled>());
    if (page == Page::home) container->read(serviceReadyProvider).setReady(true);
    shell = std::make_unique<AppShell>(&plainFrame);
    ASSERT_TRUE(shell->start());
    window().resize(size);
    const QString first = page == Page::home ? QStringLiteral("homeScreen") : QStringLiteral("setupView");
    ASSERT_TRUE(QTest::qWaitFor([&] { return items::showing(window(), first) != nullptr; }, 10000));
    if (page == Page::setupError) {
      scope->serviceGate()->installService();
      ASSERT_TRUE(QTest::qWaitFor([&] { return scope->serviceGate()->hasError(); }, 5000));
    }
    // The stored language and theme are loaded after the first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().width() == size.width(); }, 2000));
    settle();
  }

  void stop() {
    shell.reset();
    scope.reset();
    container.reset();
  }

  // Lets bindings, layouts and the theme's change settle and draws a frame.
  void settle() {
    QTest::qWait(300);
    QSignalSpy frame(&window(), &QQuickWindow::frameSwapped);
    window().update();
    frame.wait(2000);
  }

  void importProfile(const QString& link = kLink) { QCoro::waitFor(container->read(profileProvider).importFromUri(link)); }
  void publish(VpnStatus status, std::optional<QString> error = std::nullopt) {
    emit container->read(vpnServiceProvider).stateStream(VpnConnectionState::make(status, std::chrono::seconds(5), error));
  }

  QQuickWindow& window() { return *shell->window(); }
  QQuickItem* item(const QString& name) { return items::find(window(), name); }
  QQuickItem* shown(const QString& name) { return items::showing(window(), name); }
  // The item's rectangle in the window.
  static QRectF onScreen(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
  bool wholeInWindow(const QQuickItem* item) {
    const QRectF r = onScreen(item);
    return r.left() >= 0 && r.top() >= 0 && r.right() <= window().width() && r.bottom() <= window().height();
  }
  // Opens a dialog as its button would and waits for its opening transition to end.
  bool openDialog(const QString& name) {
    QQuickItem* dialog = item(name);
    if (!dialog) return false;
    QMetaObject::invokeMethod(dialog->parent(), "open");
    const bool opened = QTest::qWaitFor([&] { return dialog->parent()->property("opened").toBool(); }, 5000);
    settle();
    return opened;
  }

  QTemporaryDir config;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<AppScope> scope;
  std::unique_ptr<AppShell> shell;
};

}  // namespace window_test
