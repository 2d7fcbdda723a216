#include "providers/locale_notifier.h"

#include <QPointer>

#include "services/detached_task.h"
#include "services/storage_service.h"

LocaleNotifier::LocaleNotifier(StorageService& storage, QObject* parent)
    : QObject(parent), m_storage(storage) {
  runDetached(load(), QStringLiteral("Loading the language"));
}

QCoro::Task<> LocaleNotifier::load() {
  QPointer self(this);
  QString code;
  try {
    code = co_await m_storage.loadLocale();
  } catch (const std::exception&) {
    co_return;  // the store failed: stay "ja"
  }
  if (self) setState(code);
}

QCoro::Task<> LocaleNotifier::setLocale(QString code) {
  setState(code);
  co_await m_storage.saveLocale(code);
}

void LocaleNotifier::setState(QString code) {
  m_languageCode = std::move(code);
  if (!m_disposed) emit stateChanged();
}
