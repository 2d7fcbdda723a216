#include "demo_flow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <iostream>

#include "providers/connection_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/provider_container.h"
#include "providers/providers.h"
#include "screens/app_scope.h"
#include "screens/home_view_model.h"
#include "screens/object_names.h"

using namespace std::chrono_literals;

namespace {

// The installer's probes pause a second each and the gate waits two more before it connects.
constexpr auto kInstallTimeout = 40s;
constexpr auto kShowTimeout = 10s;
// The daemon's bring-up and teardown, against the simulated tools.
constexpr auto kConnectTimeout = 30s;

void say(const QString& line) { std::cout << line.toStdString() << std::endl; }

// The commands the simulated administrator prompt ran, from the simulation's call log.
QStringList promptCommands() {
  QFile log(qEnvironmentVariable("OSTRIVEL_SIM_STATE") + QStringLiteral("/calls.log"));
  QStringList commands;
  if (!log.open(QIODevice::ReadOnly)) return commands;
  while (!log.atEnd()) {
    const QJsonArray call = QJsonDocument::fromJson(log.readLine()).array();
    if (call.size() == 3 && call.at(0).toString() == QLatin1String("osascript"))
      commands << call.at(2).toString().trimmed();
  }
  return commands;
}

QString installedPlist() {
  return qEnvironmentVariable("OSTRIVEL_SYSTEM_ROOT") +
         QStringLiteral("/Library/LaunchDaemons/com.ostrivel.daemon.plist");
}

// The program the installed launchd job runs: the first string of ProgramArguments.
QString installedDaemon() {
  QFile plist(installedPlist());
  if (!plist.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression program(
      QStringLiteral("<key>ProgramArguments</key>\\s*<array>\\s*<string>([^<]*)</string>"));
  return program.match(QString::fromUtf8(plist.readAll())).captured(1);
}

}  // namespace

DemoFlow::DemoFlow(ScreenDriver& screen, ProviderContainer& container, QString link)
    : m_screen(screen), m_container(container), m_link(std::move(link)) {}

int DemoFlow::run() {
  try {
    step(QStringLiteral("setup view"), [this] { setup(); });
    step(QStringLiteral("Start Setup"), [this] { startSetup(); });
    step(QStringLiteral("administrator prompt"), [this] { administratorPrompt(); });
    step(QStringLiteral("home"), [this] { home(); });
    step(QStringLiteral("import a link"), [this] { importLink(); });
    step(QStringLiteral("connect"), [this] { connect(); });
    step(QStringLiteral("disconnect"), [this] { disconnect(); });
    step(QStringLiteral("settings"), [this] { settings(); });
  } catch (const ScreenDriver::StepFailed&) {
    return 1;
  }
  return 0;
}

void DemoFlow::step(const QString& name, const std::function<void()>& body) {
  try {
    body();
  } catch (const ScreenDriver::StepFailed& failure) {
    say(QStringLiteral("FAILED at step \"%1\": %2").arg(name, QString::fromStdString(failure.what())));
    try {
      say(QStringLiteral("what the window showed: ") + m_screen.screenshot(QStringLiteral("failed")));
    } catch (const ScreenDriver::StepFailed&) {
    }
    throw;
  }
}

void DemoFlow::reached(const QString& state, const QString& screenshotName) {
  say(QStringLiteral("state: ") + state + QStringLiteral("  [") + m_screen.screenshot(screenshotName) +
      QLatin1Char(']'));
}

void DemoFlow::setup() {
  // Nothing is installed in the fresh system root, so the gate's check ends on the setup view.
  m_screen.waitToShow(ObjectNames::setupView(), kShowTimeout);
  m_screen.pause(500ms);
  reached(QStringLiteral("setup view (the daemon is not installed)"), QStringLiteral("setup"));
}

void DemoFlow::startSetup() {
  m_screen.click(ObjectNames::installButton(), kShowTimeout);
  m_screen.waitToShow(ObjectNames::installSpinner(), kShowTimeout);
  reached(QStringLiteral("installing (Start Setup pressed)"), QStringLiteral("installing"));
}

void DemoFlow::administratorPrompt() {
  m_screen.waitUntil([this] { return !promptCommands().isEmpty() || !gateError().isEmpty(); },
                     kInstallTimeout, QStringLiteral("the administrator prompt"));
  // The prompt ran the installation when the property list is in place.
  m_screen.waitUntil([this] { return QFile::exists(installedPlist()) || !gateError().isEmpty(); },
                     kInstallTimeout, QStringLiteral("the installation by the administrator prompt"));
  if (!gateError().isEmpty())
    throw ScreenDriver::StepFailed(
        QStringLiteral("the setup view says \"%1\"").arg(gateError()).toStdString());
  say(QStringLiteral("state: administrator prompt accepted (simulated); it ran: ") +
      promptCommands().first());
}

void DemoFlow::home() {
  m_screen.waitUntil(
      [this] { return m_screen.isShowing(ObjectNames::homeScreen()) || !gateError().isEmpty(); },
      kInstallTimeout, QStringLiteral("the home screen"));
  if (!gateError().isEmpty())
    throw ScreenDriver::StepFailed(
        QStringLiteral("the setup view says \"%1\"").arg(gateError()).toStdString());
  // Whatever the installer writes or copies must stay inside the system root of this run.
  const QString daemon = installedDaemon();
  if (!daemon.startsWith(qEnvironmentVariable("OSTRIVEL_SYSTEM_ROOT") + QLatin1Char('/')))
    throw ScreenDriver::StepFailed(
        QStringLiteral("the launchd job runs a daemon outside the system root: \"%1\"")
            .arg(daemon)
            .toStdString());
  m_screen.pause(500ms);
  reached(QStringLiteral("home (launchd runs the daemon from %1)").arg(daemon), QStringLiteral("home"));
}

QString DemoFlow::gateError() const { return AppScope::current().serviceGate()->error(); }

void DemoFlow::importLink() {
  m_screen.click(ObjectNames::importButton(), kShowTimeout);
  m_screen.waitToShow(ObjectNames::importDialog(), kShowTimeout);
  m_screen.type(ObjectNames::importField(), m_link, kShowTimeout);
  m_screen.pause(300ms);
  reached(QStringLiteral("import dialog with the sample link typed in"), QStringLiteral("import-typed"));
  m_screen.click(ObjectNames::importConfirm(), kShowTimeout);
  const ProfileNotifier& profile = m_container.read(profileProvider);
  m_screen.waitUntil([&] { return profile.hasValidProfile(); }, kShowTimeout,
                     QStringLiteral("a stored profile"));
  m_screen.waitToShow(ObjectNames::importMessage(), kShowTimeout);
  reached(
      QStringLiteral("link imported: server %1, port %2").arg(profile.serverAddress()).arg(profile.port()),
      QStringLiteral("imported"));
  // The dialog closes itself a second after a successful import.
  m_screen.waitUntilGone(ObjectNames::importDialog(), kShowTimeout);
  m_screen.pause(500ms);
  reached(QStringLiteral("home with a profile: ready to connect"), QStringLiteral("ready"));
}

void DemoFlow::connect() {
  const ConnectionNotifier& connection = m_container.read(connectionProvider);
  m_screen.click(ObjectNames::connectionButton(), kShowTimeout);
  // The daemon's bring-up takes more than a second, so "connecting" is always seen.
  m_screen.waitUntil([&] { return connection.status() == VpnStatus::connecting; }, kShowTimeout,
                     QStringLiteral("the status \"connecting\""));
  m_screen.waitToShow(ObjectNames::arcs(), kShowTimeout);
  reached(QStringLiteral("connecting"), QStringLiteral("connecting"));
  m_screen.waitUntil([&] { return connection.status() != VpnStatus::connecting; }, kConnectTimeout,
                     QStringLiteral("the end of the bring-up"));
  if (connection.status() != VpnStatus::connected)
    throw ScreenDriver::StepFailed(QStringLiteral("the connect ended \"%1\" with the error \"%2\"")
                                       .arg(toString(connection.status()), connection.errorMessage())
                                       .toStdString());
  m_screen.waitToShow(ObjectNames::timeBox(), kShowTimeout);
  say(QStringLiteral("state: connected"));
  // The connected time counts up on the screen, one second at a time.
  for (const qint64 seconds : {1, 2, 3}) {
    m_screen.waitUntil([&] { return timeShown() == HomeViewModel::formatDuration(seconds); }, kShowTimeout,
                       QStringLiteral("the time box showing %1").arg(HomeViewModel::formatDuration(seconds)));
    say(QStringLiteral("state: connected %1").arg(timeShown()));
  }
  reached(QStringLiteral("connected, the time counting: %1").arg(timeShown()), QStringLiteral("connected"));
}

void DemoFlow::disconnect() {
  const ConnectionNotifier& connection = m_container.read(connectionProvider);
  m_screen.click(ObjectNames::connectionButton(), kShowTimeout);
  m_screen.waitUntil([&] { return connection.status() == VpnStatus::disconnected; }, kConnectTimeout,
                     QStringLiteral("the status \"disconnected\""));
  if (!connection.errorMessage().isEmpty())
    throw ScreenDriver::StepFailed(QStringLiteral("the disconnect ended with the error \"%1\"")
                                       .arg(connection.errorMessage())
                                       .toStdString());
  m_screen.waitUntilGone(ObjectNames::timeBox(), kShowTimeout);
  m_screen.pause(500ms);
  reached(QStringLiteral("disconnected"), QStringLiteral("disconnected"));
}

void DemoFlow::settings() {
  m_screen.click(ObjectNames::settingsButton(), kShowTimeout);
  m_screen.waitToShow(ObjectNames::settingsPanel(), kShowTimeout);
  m_screen.waitToShow(ObjectNames::versionText(), kShowTimeout);
  m_screen.pause(500ms);
  reached(QStringLiteral("settings panel"), QStringLiteral("settings"));
  m_screen.click(ObjectNames::settingsClose(), kShowTimeout);
  m_screen.waitUntilGone(ObjectNames::settingsPanel(), kShowTimeout);
  say(QStringLiteral("state: home again, settings closed"));
}

QString DemoFlow::timeShown() const {
  const QObject* text = m_screen.showing(ObjectNames::timeText());
  return text ? text->property("text").toString() : QString();
}
