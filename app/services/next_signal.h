#pragma once

#include <QCoreApplication>
#include <QObject>
#include <coroutine>
#include <memory>

// Awaits the next emission of `signal` from `sender`, whatever its arguments (QCoro's signal
// awaiter cannot take signals with a QPrivateSignal argument, such as QProcess::stateChanged).
// The coroutine resumes from a call posted to the event loop, never inside the sender's own code.
// The sender must outlive the wait.
template <typename Sender, typename Signal>
class NextSignal {
 public:
  NextSignal(Sender* sender, Signal signal) : m_sender(sender), m_signal(signal) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) {
    *m_connection =
        QObject::connect(m_sender, m_signal, m_context.get(), [connection = m_connection, waiter] {
          QObject::disconnect(*connection);
          QMetaObject::invokeMethod(
              QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        });
  }
  void await_resume() const noexcept {}

 private:
  Sender* m_sender;
  Signal m_signal;
  std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
  std::shared_ptr<QMetaObject::Connection> m_connection = std::make_shared<QMetaObject::Connection>();
};
