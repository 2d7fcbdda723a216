// Draws one named scene of the real app and saves the window as a PNG, at the window's first size
// or at a given one:
//   ostrivel_screenshots <scene> <light|dark> <file.png> [<width>x<height>]
// Run under Xvfb with the simulated macOS tools first on PATH (scripts/screenshots does both).
// A scene is a stored language and a way to drive the gate; add one to `scenes()` to get a new
// picture.
#include <QCoroSignal>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <functional>
#include <map>

#include "providers/provider_container.h"
#include "providers/providers.h"
#include "screens/app_scope.h"
#include "screens/app_shell.h"
#include "screens/gate_services.h"
#include "screens/item_finder.h"
#include "screens/object_names.h"
#include "services/service_installer.h"
#include "services/service_ipc.h"
#include "providers/leak_protection_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/service_ready.h"
#include "services/storage_service.h"
#include "services/vpn_service.h"

Q_IMPORT_QML_PLUGIN(OstrivelPlugin)

namespace {

using namespace std::chrono_literals;

// Stands in for a call that takes as long as the picture needs: it never answers.
class Held : public QObject {
  Q_OBJECT
 signals:
  void never();
};

// The real installer on a private folder for the answers a scene does not hold back.
class SceneServices final : public GateServices {
 public:
  SceneServices(ServiceInstaller& installer, ServiceIpc& ipc, bool holdCheck, bool holdInstall)
      : m_real(installer, ipc), m_holdCheck(holdCheck), m_holdInstall(holdInstall) {}

  QCoro::Task<bool> ensureReady() override {
    if (m_holdCheck) co_await qCoro(&m_held, &Held::never);
    co_return co_await m_real.ensureReady();
  }
  QCoro::Task<bool> install() override {
    if (m_holdInstall) co_await qCoro(&m_held, &Held::never);
    co_return co_await m_real.install();
  }
  QCoro::Task<bool> start() override { return m_real.start(); }
  QCoro::Task<bool> connect() override { return m_real.connect(); }

 private:
  DaemonGateServices m_real;
  Held m_held;
  bool m_holdCheck;
  bool m_holdInstall;
};

struct Scene {
  QString language;
  bool holdCheck = false;
  bool holdInstall = false;
  // Presses the install button once the setup view shows.
  bool pressInstall = false;
  // What the scene waits for before the picture.
  std::function<bool(ServiceGateModel&)> ready;
  // For the home screen's scenes: puts the holders into the scene's state once the home shows.
  std::function<void(ProviderContainer&, AppScope&)> home = {};
  // For the dialogs' scenes: the objectName of the dialog to open once the home shows, and a link
  // to type into the import dialog and import once the dialog has opened.
  QString dialog = {};
  QString link = {};
};

const QString kLink = QStringLiteral(
    "vless://b831381d-6324-4d53-ad4f-8cda48b30811@edge-gateway-01.ap-northeast-1.tokyo.example-provider.net:443"
    "?pbk=pubkey&sid=6ba85179&sni=www.example.com#Test");

void importProfile(ProviderContainer& c) { QCoro::waitFor(c.read(profileProvider).importFromUri(kLink)); }

void publish(ProviderContainer& c, VpnStatus status, std::chrono::seconds duration = {},
             std::optional<QString> error = std::nullopt) {
  emit c.read(vpnServiceProvider).stateStream(VpnConnectionState::make(status, duration, error));
}

Scene homeScene(const char* language, std::function<void(ProviderContainer&, AppScope&)> home) {
  return {QString::fromUtf8(language), true, false, false, [](ServiceGateModel&) { return true; }, std::move(home)};
}

bool settledOnSetup(ServiceGateModel& gate) { return gate.view() == ServiceGateModel::View::Setup; }

const std::map<QString, Scene>& scenes() {
  static const std::map<QString, Scene> all{
      {QStringLiteral("gate-spinner"),
       {QStringLiteral("ja"), true, false, false,
        [](ServiceGateModel& g) { return g.view() == ServiceGateModel::View::Checking; }}},
      {QStringLiteral("setup-ja"), {QStringLiteral("ja"), false, false, false, settledOnSetup}},
      {QStringLiteral("setup-en"), {QStringLiteral("en"), false, false, false, settledOnSetup}},
      {QStringLiteral("setup-zh"), {QStringLiteral("zh"), false, false, false, settledOnSetup}},
      // The simulated prompt is cancelled (scripts/screenshots sets the flag for this scene).
      {QStringLiteral("setup-error"),
       {QStringLiteral("en"), false, false, true, [](ServiceGateModel& g) { return g.hasError(); }}},
      {QStringLiteral("setup-busy"),
       {QStringLiteral("en"), false, true, true, [](ServiceGateModel& g) { return g.installing(); }}},
  };
  return all;
}

const std::map<QString, Scene>& homeScenes() {
  static const std::map<QString, Scene> all{
      {QStringLiteral("home-noprofile-ja"), homeScene("ja", [](ProviderContainer&, AppScope&) {})},
      {QStringLiteral("home-disconnected-en"), homeScene("en", [](ProviderContainer& c, AppScope&) { importProfile(c); })},
      {QStringLiteral("home-connecting-zh"), homeScene("zh", [](ProviderContainer& c, AppScope&) {
         importProfile(c);
         publish(c, VpnStatus::connecting);
       })},
      {QStringLiteral("home-connected-en"), homeScene("en", [](ProviderContainer& c, AppScope&) {
         importProfile(c);
         publish(c, VpnStatus::connected, std::chrono::hours(26) + std::chrono::minutes(3) + std::chrono::seconds(4));
       })},
      {QStringLiteral("home-connected-ja"), homeScene("ja", [](ProviderContainer& c, AppScope&) {
         importProfile(c);
         publish(c, VpnStatus::connected, std::chrono::seconds(59 * 60 + 59));
       })},
      {QStringLiteral("home-error-ja"), homeScene("ja", [](ProviderContainer& c, AppScope&) {
         importProfile(c);
         publish(c, VpnStatus::disconnected, {}, QStringLiteral("Exception: start xray: exec format error"));
       })},
  };
  return all;
}

const QString kInvalidLink = QStringLiteral("vless://not-a-share-link");

// A dialog scene over the home screen: the profile stored or not, the dialog opened and driven.
Scene dialogScene(const char* language, bool withProfile, const QString& dialog, const QString& link = {}) {
  Scene scene = homeScene(language, [withProfile](ProviderContainer& c, AppScope&) {
    if (withProfile) importProfile(c);
  });
  scene.dialog = dialog;
  scene.link = link;
  return scene;
}

const std::map<QString, Scene>& dialogScenes() {
  const QString import = ObjectNames::importDialog();
  const QString settings = ObjectNames::settingsPanel();
  static const std::map<QString, Scene> all{
      {QStringLiteral("import-empty-ja"), dialogScene("ja", false, import)},
      {QStringLiteral("import-empty-en"), dialogScene("en", false, import)},
      {QStringLiteral("import-success-en"), dialogScene("en", false, import, kLink)},
      {QStringLiteral("import-success-zh"), dialogScene("zh", false, import, kLink)},
      {QStringLiteral("import-invalid-ja"), dialogScene("ja", false, import, kInvalidLink)},
      {QStringLiteral("import-invalid-en"), dialogScene("en", false, import, kInvalidLink)},
      {QStringLiteral("settings-profile-en"), dialogScene("en", true, settings)},
      {QStringLiteral("settings-profile-zh"), dialogScene("zh", true, settings)},
      {QStringLiteral("settings-noprofile-ja"), dialogScene("ja", false, settings)},
      {QStringLiteral("settings-noprofile-en"), dialogScene("en", false, settings)},
      {QStringLiteral("settings-changed-ja"), [&] {
         // Leak protection turned off while a protected tunnel is up: the note shows.
         Scene scene = homeScene("ja", [](ProviderContainer& c, AppScope& scope) {
           importProfile(c);
           publish(c, VpnStatus::connected, std::chrono::seconds(12 * 60 + 5));
           scope.settings();
           QCoro::waitFor(c.read(leakProtectionProvider).setEnabled(false));
         });
         scene.dialog = settings;
         return scene;
       }()},
  };
  return all;
}

// Opens the named dialog of the home screen as its button would, and waits until its opening
// transition (which scales and fades it in) has ended, so the picture shows it at its full size.
bool openDialog(QQuickWindow& window, const QString& name) {
  QQuickItem* dialog = nullptr;
  if (!QTest::qWaitFor([&] { return (dialog = items::find(window, name)) != nullptr; }, 10000)) return false;
  QObject* popup = dialog->parent();
  QMetaObject::invokeMethod(popup, "open");
  return QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 10000);
}

const Scene* findScene(const QString& name) {
  if (scenes().contains(name)) return &scenes().at(name);
  if (homeScenes().contains(name)) return &homeScenes().at(name);
  if (dialogScenes().contains(name)) return &dialogScenes().at(name);
  return nullptr;
}

void plainFrame(QWindow&) {}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Ostrivel"));
  QCoreApplication::setApplicationName(QStringLiteral("Ostrivel"));
  const QStringList args = app.arguments();
  const QStringList size = args.size() == 5 ? args[4].split(QLatin1Char('x')) : QStringList();
  if ((args.size() != 4 && size.size() != 2) || !findScene(args[1])) {
    qCritical("usage: ostrivel_screenshots <scene> <light|dark> <file.png> [<width>x<height>]");
    return 2;
  }
  const Scene& scene = *findScene(args[1]);

  // A private preference store holding the scene's language and theme, as an earlier run left them.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  {
    StorageService earlierRun;
    QCoro::waitFor(earlierRun.saveLocale(scene.language));
    QCoro::waitFor(earlierRun.saveThemeMode(args[2]));
  }
  QDir().mkpath(home.filePath(QStringLiteral("LaunchDaemons")));
  ServiceInstaller installer({.launchDaemonsDir = home.filePath(QStringLiteral("LaunchDaemons")),
                              .helperToolsDir = home.filePath(QStringLiteral("PrivilegedHelperTools")),
                              .tempDir = home.path(),
                              .probePort = 1});
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), 1);

  ProviderContainer container;
  AppScope scope(container, std::make_unique<SceneServices>(installer, ipc, scene.holdCheck, scene.holdInstall));
  // The home scenes start where the gate has found the daemon.
  if (scene.home) container.read(serviceReadyProvider).setReady(true);
  AppShell shell(&plainFrame);
  if (!shell.start()) return 1;
  if (size.size() == 2) shell.window()->resize(size[0].toInt(), size[1].toInt());
  if (scene.home) {
    QTest::qWait(300);
    scene.home(container, scope);
  }
  if (!scene.dialog.isEmpty()) {
    if (!openDialog(*shell.window(), scene.dialog)) {
      qCritical("the dialog of scene %s never opened", qPrintable(args[1]));
      return 1;
    }
  }
  if (!scene.link.isEmpty()) {
    // As typed and pressed. A successful import closes the dialog a second after its message, so
    // the picture is taken as soon as the message has been drawn.
    ImportViewModel& import = *scope.importDialog();
    import.setText(scene.link);
    import.importFromText();
    if (!QTest::qWaitFor([&] { return import.hasMessage(); }, 10000)) return 1;
  }

  ServiceGateModel& gate = *scope.serviceGate();
  if (scene.pressInstall) {
    if (!QTest::qWaitFor([&] { return settledOnSetup(gate); }, 10000)) return 1;
    gate.installService();
  }
  if (!QTest::qWaitFor([&] { return scene.ready(gate); }, 20000)) {
    qCritical("scene %s never got ready", qPrintable(args[1]));
    return 1;
  }
  // Let the window draw the state (and the fonts settle) before the picture; not so long that a
  // successful import's dialog has begun to close.
  QTest::qWait(scene.link.isEmpty() ? 400 : 200);
  const bool saved = shell.window()->grabWindow().save(args[3]);
  ipc.dispose();
  return saved ? 0 : 1;
}

#include "screenshots.moc"
