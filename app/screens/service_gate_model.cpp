/*
 * Decides whether the first screen shows a spinner, the setup view or the home screen, and runs
 * the two coroutines that move between them: a start-up check launched from the constructor and an
 * install launched by the button. Both write m_checking, m_installing and m_error and then emit
 * changed, and view() derives the screen from those plus the shared ready flag. Each coroutine
 * holds a QPointer and stops after any await that outlived the model.
 */
#include "screens/service_gate_model.h"

#include <QPointer>
#include <exception>

#include "providers/service_ready.h"
#include "screens/gate_services.h"
#include "services/detached_task.h"
#include "services/precise_sleep.h"

ServiceGateModel::ServiceGateModel(GateServices& services, ServiceReady& ready,
                                   std::chrono::milliseconds pause, QObject* parent)
    : QObject(parent), m_services(services), m_ready(ready), m_pause(pause) {
  // view() reads the ready flag, so its changes must reach QML as changed too.
  connect(&m_ready, &ServiceReady::readyChanged, this, &ServiceGateModel::changed);
  // m_checking starts true, so view() already answers Checking before the check's first step runs.
  runDetached(checkService(), QStringLiteral("Service check"));
}

// The ready flag wins over m_checking, so once a connect succeeds the view is Home whatever the
// busy flags say.
ServiceGateModel::View ServiceGateModel::view() const {
  if (m_ready.ready()) return View::Home;
  if (m_checking) return View::Checking;
  return View::Setup;
}

void ServiceGateModel::installService() {
  if (m_installing) return;
  runDetached(runInstall(), QStringLiteral("Service install"));
}

// Turns an exception from the check into a shown error instead of leaving the spinner up.
QCoro::Task<> ServiceGateModel::checkService() {
  QPointer<ServiceGateModel> self(this);
  try {
    co_await runCheck();
  } catch (const std::exception& e) {
    if (self) showRaised(QStringLiteral("Service check failed"), QString::fromUtf8(e.what()));
  }
}

// Clears any earlier error, then tries ensureReady and up to two connects with one pause between
// them; with the default two-second pause, a failing first connect costs two seconds before the
// retry.
QCoro::Task<> ServiceGateModel::runCheck() {
  QPointer<ServiceGateModel> self(this);
  m_checking = true;
  m_error.clear();
  emit changed();

  // When the daemon is not ready, no connect is tried and the check falls through to the refusal.
  const bool ready = co_await m_services.ensureReady();
  if (!self) co_return;
  if (ready) {
    const bool connected = co_await m_services.connect();
    if (!self) co_return;
    if (connected) {
      m_ready.setReady(true);
    } else {
      co_await preciseSleep(m_pause);
      if (!self) co_return;
      const bool second = co_await m_services.connect();
      if (!self) co_return;
      if (second) m_ready.setReady(true);
    }
  }
  // Another program on the daemon's endpoint is the one failed check the setup view explains.
  if (!m_ready.ready()) m_error = m_services.refusal();
  // After the flag, so a successful check goes from the spinner straight to the home screen.
  setChecking(false);
}

// Install, start, pause, connect, in that order; each failed step ends the run with installing
// false and its own message.
QCoro::Task<> ServiceGateModel::runInstall() {
  QPointer<ServiceGateModel> self(this);
  // The default empty error also clears the message of an earlier failed attempt.
  setInstalling(true);
  try {
    const bool installed = co_await m_services.install();
    if (!self) co_return;
    if (!installed) {
      setInstalling(false, QStringLiteral("Install failed"));
      co_return;
    }

    const bool started = co_await m_services.start();
    if (!self) co_return;
    if (!started) {
      setInstalling(false, refusalOr(QStringLiteral("Daemon start failed")));
      co_return;
    }

    co_await preciseSleep(m_pause);
    if (!self) co_return;
    const bool connected = co_await m_services.connect();
    if (!self) co_return;
    if (!connected) {
      setInstalling(false, refusalOr(QStringLiteral("IPC connect failed")));
      co_return;
    }

    // The flag is set before installing drops, so the view goes to Home without a moment of Setup.
    m_ready.setReady(true);
    setInstalling(false);
  } catch (const std::exception& e) {
    if (self) showRaised(QStringLiteral("Setup failed"), QString::fromUtf8(e.what()));
  }
}

// An empty refusal means no other program was detected, so the step's own failure text is shown.
QString ServiceGateModel::refusalOr(const QString& failure) const {
  const QString refusal = m_services.refusal();
  return refusal.isEmpty() ? failure : refusal;
}

// Clears both busy flags, so the setup view's button works again after any raise.
void ServiceGateModel::showRaised(const QString& what, const QString& cause) {
  m_checking = false;
  m_installing = false;
  m_error = what + QStringLiteral(": ") + cause;
  emit changed();
}

void ServiceGateModel::setChecking(bool checking) {
  m_checking = checking;
  emit changed();
}

void ServiceGateModel::setInstalling(bool installing, const QString& error) {
  m_installing = installing;
  m_error = error;
  emit changed();
}
