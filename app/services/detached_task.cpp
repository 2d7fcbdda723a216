#include "services/detached_task.h"

#include <QDebug>
#include <exception>

namespace {

QCoro::Task<> logFailure(QCoro::Task<> task, QString what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    qWarning().noquote() << QStringLiteral("[App] ") + what + QStringLiteral(" failed: ") +
                                QString::fromUtf8(e.what());
  } catch (...) {
    qWarning().noquote() << QStringLiteral("[App] ") + what + QStringLiteral(" failed");
  }
}

}  // namespace

void runDetached(QCoro::Task<> task, QString what) { logFailure(std::move(task), std::move(what)); }
