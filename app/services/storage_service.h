#pragma once

#include <QCoroTask>
#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

#include "models/vless_profile.h"

// The app's only persistent state: the server profile, the interface language, the light/dark
// choice and whether connects ask for leak protection, kept as strings in the platform's preference store (QSettings in its native format: the
// preferences plist on macOS). Every operation completes once the store has written or read the
// value; a write is on disk when its task finishes, and one that cannot be written fails with a
// `Failure` naming the file.
class StorageService {
 public:
  // The application's own store, named after QCoreApplication's organisation and application.
  StorageService();
  // A store in the file at `filePath`, in the native format; lets tests keep away from the user's
  // preferences.
  explicit StorageService(QString filePath);
  ~StorageService();

  StorageService(const StorageService&) = delete;
  StorageService& operator=(const StorageService&) = delete;

  // Nothing when no profile is stored or the stored text does not restore (it stays until the
  // next save or delete replaces it).
  QCoro::Task<std::optional<VlessProfile>> loadProfile();
  QCoro::Task<> saveProfile(VlessProfile profile);
  QCoro::Task<> deleteProfile();

  // As stored, unchecked; "ja" when nothing is stored.
  QCoro::Task<QString> loadLocale();
  QCoro::Task<> saveLocale(QString code);

  // As stored, unchecked; "light" when nothing is stored.
  QCoro::Task<QString> loadThemeMode();
  QCoro::Task<> saveThemeMode(QString mode);

  // On unless "off" is stored: protection is the default.
  QCoro::Task<bool> loadLeakProtection();
  QCoro::Task<> saveLeakProtection(bool on);

 private:
  QSettings& prefs();
  std::optional<QString> readString(const QString& key);
  void writeString(const QString& key, const QString& value);
  void persist(const QString& key);

  std::optional<QString> m_filePath;
  std::unique_ptr<QSettings> m_prefs;
};
