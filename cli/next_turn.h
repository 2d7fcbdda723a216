#pragma once

#include <QCoreApplication>
#include <coroutine>

// Awaits one turn of the event loop: the coroutine resumes after every call posted before it, such
// as the states a service has just published.
struct NextTurn {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) const {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};
