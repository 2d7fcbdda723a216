#include "providers/theme_mode_notifier.h"

#include <QPointer>

#include "services/detached_task.h"
#include "services/storage_service.h"

ThemeModeNotifier::ThemeModeNotifier(StorageService& storage, QObject* parent)
    : QObject(parent), m_storage(storage) {
  runDetached(load(), QStringLiteral("Loading the theme"));
}

QCoro::Task<> ThemeModeNotifier::load() {
  QPointer self(this);
  QString stored;
  try {
    stored = co_await m_storage.loadThemeMode();
  } catch (const std::exception&) {
    co_return;  // the store failed: stay light
  }
  if (self) setState(stored == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light);
}

QCoro::Task<> ThemeModeNotifier::toggle() {
  const ThemeMode next = m_state == ThemeMode::light ? ThemeMode::dark : ThemeMode::light;
  setState(next);
  co_await m_storage.saveThemeMode(next == ThemeMode::dark ? QStringLiteral("dark")
                                                           : QStringLiteral("light"));
}

void ThemeModeNotifier::setState(ThemeMode mode) {
  // An enum value is one object per mode: setting the same mode again is no change.
  if (mode == m_state) return;
  m_state = mode;
  if (!m_disposed) emit stateChanged();
}
