#include "demo_flow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <iostream>

#include "providers/provider_container.h"
#include "screens/object_names.h"

using namespace std::chrono_literals;

namespace {

// The installer's probes pause a second each and the gate waits two more before it connects.
constexpr auto kInstallTimeout = 40s;
constexpr auto kShowTimeout = 10s;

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

// The program the installed launchd job runs: the first string of ProgramArguments.
QString installedDaemon() {
  QFile plist(qEnvironmentVariable("OSTRIVEL_SYSTEM_ROOT") +
              QStringLiteral("/Library/LaunchDaemons/com.ostrivel.daemon.plist"));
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
  m_screen.waitUntil([] { return !promptCommands().isEmpty(); }, kInstallTimeout,
                     QStringLiteral("the administrator prompt"));
  say(QStringLiteral("state: administrator prompt accepted (simulated); it ran: ") +
      promptCommands().first());
}

void DemoFlow::home() {
  m_screen.waitToShow(ObjectNames::readyPage(), kInstallTimeout);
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
