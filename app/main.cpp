// The desktop app: one window whose first screen is the service gate.
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

#include "platform/window_chrome.h"
#include "providers/provider_container.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

int main(int argc, char** argv) {
  // The toolkit's binding to the platform, before any window call.
  QGuiApplication app(argc, argv);
  // Names the preference store.
  QCoreApplication::setOrganizationName(QStringLiteral("Ostrivel"));
  QCoreApplication::setApplicationName(QStringLiteral("Ostrivel"));

  // The scope of the state holders: everything the screens use, made on first use. Declared
  // before the shell, so it ends after the window and the QML engine.
  ProviderContainer container;
  AppScope scope(container);

  AppShell shell(&hideTitleBar);
  if (!shell.start()) return 1;
  // Closing the window ends the app (the toolkit's default).
  return QGuiApplication::exec();
}
