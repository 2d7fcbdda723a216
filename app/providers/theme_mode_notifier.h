#pragma once

#include <QCoroTask>
#include <QObject>

class StorageService;

enum class ThemeMode { light, dark };

// Light or dark: starts light, then takes the stored choice; toggling switches at once and saves.
class ThemeModeNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool dark READ isDark NOTIFY stateChanged)

 public:
  explicit ThemeModeNotifier(StorageService& storage, QObject* parent = nullptr);

  ThemeMode state() const { return m_state; }
  bool isDark() const { return m_state == ThemeMode::dark; }

  QCoro::Task<> toggle();
  // Stops notifying for good.
  void dispose() { m_disposed = true; }

 signals:
  void stateChanged();

 private:
  QCoro::Task<> load();
  void setState(ThemeMode mode);

  StorageService& m_storage;
  ThemeMode m_state = ThemeMode::light;
  bool m_disposed = false;
};
