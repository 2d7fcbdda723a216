// The desktop app: one window whose first screen is the service gate.
#include <QApplication>
#include <QDir>
#include <QtQml/QQmlExtensionPlugin>

#include "platform/status_item_platform.h"
#include "platform/window_chrome.h"
#include "providers/provider_container.h"
#include "providers/providers.h"
#include "providers/service_ready.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "tray/single_instance.h"
#include "tray/status_item.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

int main(int argc, char** argv) {
  // The toolkit's binding to the platform, before any window call. A widget application, since the
  // menu bar item's menu is a widget menu.
  QApplication app(argc, argv);
  // Names the preference store.
  QCoreApplication::setOrganizationName(QStringLiteral("Ostrivel"));
  QCoreApplication::setApplicationName(QStringLiteral("Ostrivel"));

  // One instance per user: a second start shows the running one's window and ends.
  SingleInstance instance(QDir::tempPath());
  if (!instance.claim()) {
    using namespace std::chrono_literals;
    if (instance.askRunningToShow(5s)) return 0;
    // The running one was ending: take its place.
    if (!instance.claim()) {
      qWarning().noquote() << "[App] Another Ostrivel runs but does not answer";
      return 1;
    }
  }

  // The scope of the state holders: everything the screens use, made on first use. Declared
  // before the shell, so it ends after the window and the QML engine.
  ProviderContainer container;
  AppScope scope(container);

  AppShell shell(&hideTitleBar);
  if (!shell.start()) return 1;

  // The menu bar item, on the home screen's view-model. While it shows, closing the window hides
  // the window; where no tray exists, closing the window ends the app (the toolkit's default).
  StatusItemViewModel statusModel(*scope.home(), container.read(serviceReadyProvider));
  StatusItem statusItem(statusModel, *shell.window(), {statusItemTemplateImages(), &activateApp});
  QObject::connect(&instance, &SingleInstance::showRequested, &statusItem, &StatusItem::showWindow);
  return QApplication::exec();
}
