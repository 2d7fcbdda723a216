#include "providers/leak_protection_notifier.h"

#include <QPointer>

#include "services/detached_task.h"
#include "services/storage_service.h"

LeakProtectionNotifier::LeakProtectionNotifier(StorageService& storage, QObject* parent)
    : QObject(parent), m_storage(storage) {
  runDetached(load(), QStringLiteral("Loading the leak protection choice"));
}

QCoro::Task<> LeakProtectionNotifier::load() {
  QPointer self(this);
  bool stored = true;
  try {
    stored = co_await m_storage.loadLeakProtection();
  } catch (const std::exception&) {
    co_return;  // the store failed: stay protected
  }
  if (self) setState(stored);
}

QCoro::Task<> LeakProtectionNotifier::setEnabled(bool on) {
  setState(on);
  co_await m_storage.saveLeakProtection(on);
}

void LeakProtectionNotifier::setState(bool on) {
  if (on == m_enabled) return;
  m_enabled = on;
  if (!m_disposed) emit stateChanged();
}
