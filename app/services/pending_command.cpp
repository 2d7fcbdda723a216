#include "services/pending_command.h"

#include <QCoreApplication>

PendingCommand::PendingCommand() {
  m_timer.setSingleShot(true);
  // A coarse timer may fire up to 5% early; a command gets its whole minute.
  m_timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { settle(*m_onTimeout); });
}

void PendingCommand::resolve(nlohmann::ordered_json response) { settle(std::move(response)); }

void PendingCommand::fail(Failure failure) { settle(std::move(failure)); }

PendingCommand::Awaiter PendingCommand::wait(std::chrono::milliseconds timeout, Failure onTimeout) {
  if (!m_outcome) {
    m_onTimeout = std::move(onTimeout);
    m_timer.start(timeout);
  }
  return Awaiter(shared_from_this());
}

void PendingCommand::Awaiter::await_suspend(std::coroutine_handle<> waiter) {
  m_command->m_waiter = waiter;
  if (m_command->m_outcome) m_command->postResume();
}

nlohmann::ordered_json PendingCommand::take() {
  if (auto* failure = std::get_if<Failure>(&*m_outcome)) throw *failure;
  return std::move(std::get<nlohmann::ordered_json>(*m_outcome));
}

void PendingCommand::settle(std::variant<nlohmann::ordered_json, Failure> outcome) {
  if (m_outcome) return;
  m_timer.stop();
  m_outcome = std::move(outcome);
  if (m_waiter) postResume();
}

void PendingCommand::postResume() {
  // The posted call holds the command, so it outlives the resumed coroutine's frame.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [self = shared_from_this()] { std::exchange(self->m_waiter, {}).resume(); }, Qt::QueuedConnection);
}
