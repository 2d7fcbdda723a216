// The app with a scripted user: the app's own start-up, then DemoFlow goes through every screen
// as a first-time user would and saves a screenshot of each step. scripts/run starts it, on the
// simulated platform, where no display is at hand.
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>
#include <iostream>

#include "demo_flow.h"
#include "providers/provider_container.h"
#include "screen_driver.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

// A server at a documentation address: nothing is looked up and nothing would be reached.
const QString kSampleLink = QStringLiteral(
    "vless://0bd36cd8-55f2-4aef-a7f8-e18ced677c34@192.0.2.10:443?encryption=none&security=reality"
    "&pbk=i0I-EHeJ_QuCjknBVXsLcfVI_IMebwaTKNj2fn5UPus&sid=80211c7b961e4765&sni=www.example.com"
    "&fp=chrome&flow=xtls-rprx-vision&type=tcp#Ostrivel%20demo");

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Ostrivel"));
  QCoreApplication::setApplicationName(QStringLiteral("Ostrivel"));

  QCommandLineParser options;
  const QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                       QStringLiteral("Folder for a screenshot of each step."),
                                       QStringLiteral("folder"));
  options.addOption(screenshots);
  options.process(app);
  const QString folder = options.value(screenshots);
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    std::cerr << "usage: ostrivel_demo --screenshots <folder>" << std::endl;
    return 2;
  }

  // The scripted user presses Start Setup: the installer must meet the simulated tools and a
  // private system root, never the machine's own.
  if (qEnvironmentVariableIsEmpty("OSTRIVEL_SIM_STATE") ||
      qEnvironmentVariableIsEmpty("OSTRIVEL_SYSTEM_ROOT")) {
    std::cerr << "ostrivel_demo runs on the simulated platform only: start it with scripts/run --headless"
              << std::endl;
    return 2;
  }

  // As in the app: the container outlives the scope, the scope outlives the window.
  ProviderContainer container;
  AppScope scope(container);
  // On the simulated platform the window keeps its normal frame, as the app's does there.
  AppShell shell([](QWindow&) {});
  if (!shell.start()) {
    std::cout << "FAILED at step \"start\": the root QML did not load" << std::endl;
    return 1;
  }
  ScreenDriver screen(*shell.window(), folder);
  DemoFlow flow(screen, container, kSampleLink);
  return flow.run();
}
