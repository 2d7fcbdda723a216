/*
 * Keeps each setting as a string under a fixed key in one QSettings store and writes every change
 * through to disk before the task ends. Loads turn an absent key into a default: nothing for the
 * profile, "ja", "light", or protection on. Each write goes through writeString or persist, which
 * sync at once and throw a Failure naming the store's file if QSettings reports an error.
 */
#include "services/storage_service.h"

#include <QDebug>

#include "services/failure.h"

namespace {
const QString kProfileKey = QStringLiteral("vless_profile");
const QString kLocaleKey = QStringLiteral("locale");
const QString kThemeModeKey = QStringLiteral("theme_mode");
const QString kLeakProtectionKey = QStringLiteral("leak_protection");
const QString kDefaultLocale = QStringLiteral("ja");
const QString kDefaultThemeMode = QStringLiteral("light");
}  // namespace

StorageService::StorageService() = default;

StorageService::StorageService(QString filePath) : m_filePath(std::move(filePath)) {}

StorageService::~StorageService() = default;

// Built on the first access, not in the constructor; with a path the file is opened in the native
// format, otherwise the application's default store is used.
QSettings& StorageService::prefs() {
  if (!m_prefs) {
    m_prefs = m_filePath ? std::make_unique<QSettings>(*m_filePath, QSettings::NativeFormat)
                         : std::make_unique<QSettings>();
  }
  return *m_prefs;
}

std::optional<QString> StorageService::readString(const QString& key) {
  const QVariant value = prefs().value(key);
  // Only an absent key is invalid, so a stored empty string comes back as empty rather than as the
  // caller's default.
  if (!value.isValid()) return std::nullopt;
  return value.toString();
}

void StorageService::writeString(const QString& key, const QString& value) {
  prefs().setValue(key, value);
  persist(key);
}

void StorageService::persist(const QString& key) {
  // QSettings would write later, at the latest when it is destroyed; a crash before then would lose
  // the user's change.
  prefs().sync();
  if (prefs().status() == QSettings::NoError) return;
  qWarning().noquote() << "[Storage] Write failed: " + key;
  // Reported to the caller: a value that was not written must not pass for a saved one.
  throw Failure::system(QStringLiteral("cannot write ") + prefs().fileName());
}

QCoro::Task<std::optional<VlessProfile>> StorageService::loadProfile() {
  const auto text = readString(kProfileKey);
  if (!text) co_return std::nullopt;
  co_return VlessProfile::fromJson(*text);
}

QCoro::Task<> StorageService::saveProfile(VlessProfile profile) {
  writeString(kProfileKey, profile.toJson());
  co_return;
}

QCoro::Task<> StorageService::deleteProfile() {
  // Removing an absent key still syncs, so deleting twice is harmless.
  prefs().remove(kProfileKey);
  persist(kProfileKey);
  co_return;
}

QCoro::Task<QString> StorageService::loadLocale() {
  co_return readString(kLocaleKey).value_or(kDefaultLocale);
}

QCoro::Task<> StorageService::saveLocale(QString code) {
  writeString(kLocaleKey, code);
  co_return;
}

QCoro::Task<QString> StorageService::loadThemeMode() {
  co_return readString(kThemeModeKey).value_or(kDefaultThemeMode);
}

QCoro::Task<> StorageService::saveThemeMode(QString mode) {
  writeString(kThemeModeKey, mode);
  co_return;
}

QCoro::Task<bool> StorageService::loadLeakProtection() {
  // Nothing stored gives nullopt, which differs from "off", so a first run is protected; any other
  // stored text also counts as on.
  co_return readString(kLeakProtectionKey) != QStringLiteral("off");
}

QCoro::Task<> StorageService::saveLeakProtection(bool on) {
  writeString(kLeakProtectionKey, on ? QStringLiteral("on") : QStringLiteral("off"));
  co_return;
}
