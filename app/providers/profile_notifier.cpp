#include "providers/profile_notifier.h"

#include <QPointer>

#include "services/detached_task.h"
#include "services/storage_service.h"

ProfileNotifier::ProfileNotifier(StorageService& storage, QObject* parent)
    : QObject(parent), m_storage(storage) {
  runDetached(load(), QStringLiteral("Loading the profile"));
}

QCoro::Task<> ProfileNotifier::load() {
  QPointer self(this);
  std::optional<VlessProfile> loaded;
  try {
    loaded = co_await m_storage.loadProfile();
  } catch (const std::exception&) {
    co_return;  // the store failed: stay without a profile
  }
  if (self) setState(loaded ? std::make_shared<const VlessProfile>(*loaded) : nullptr);
}

QCoro::Task<bool> ProfileNotifier::importFromUri(QString text) {
  std::optional<VlessProfile> profile = VlessProfile::fromVlessUri(text.trimmed());
  if (!profile || !profile->isValid()) co_return false;
  QPointer self(this);
  co_await m_storage.saveProfile(*profile);
  if (self) setState(std::make_shared<const VlessProfile>(*profile));
  co_return true;
}

QCoro::Task<> ProfileNotifier::deleteProfile() {
  QPointer self(this);
  co_await m_storage.deleteProfile();
  if (self) setState(nullptr);
}

void ProfileNotifier::setState(State state) {
  if (state == m_state) return;  // the very same profile, or none again
  m_state = std::move(state);
  if (!m_disposed) emit stateChanged();
}
