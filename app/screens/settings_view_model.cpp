#include "screens/settings_view_model.h"

#include <QDesktopServices>
#include <QPointer>

#include "providers/profile_notifier.h"
#include "services/detached_task.h"

QUrl SettingsViewModel::websiteUrl() { return QUrl(QStringLiteral(OSTRIVEL_WEBSITE)); }

QUrl SettingsViewModel::contactUrl() { return contactUrlOf(QStringLiteral(OSTRIVEL_WEBSITE)); }

QUrl SettingsViewModel::contactUrlOf(const QString& website) {
  QString base = website;
  while (base.endsWith(u'/')) base.chop(1);
  return QUrl(base + QStringLiteral("/contact/"));
}

SettingsViewModel::SettingsViewModel(ProfileNotifier& profile, Uninstaller uninstall, QObject* parent)
    : QObject(parent), m_profile(profile), m_uninstall(std::move(uninstall)) {
  QObject::connect(&profile, &ProfileNotifier::stateChanged, this, &SettingsViewModel::changed);
}

bool SettingsViewModel::showDelete() const { return m_profile.hasValidProfile(); }

void SettingsViewModel::opened() {
  ++m_opening;
  m_open = true;
}

void SettingsViewModel::closed() {
  ++m_opening;
  m_open = false;
}

void SettingsViewModel::deleteProfile() {
  runDetached(m_profile.deleteProfile(), QStringLiteral("Deleting the profile"));
  emit closeRequested();
}

void SettingsViewModel::openWebsite() { QDesktopServices::openUrl(websiteUrl()); }

void SettingsViewModel::openContact() { QDesktopServices::openUrl(contactUrl()); }

void SettingsViewModel::uninstallService() {
  runDetached(uninstall(), QStringLiteral("Uninstalling the service"));
}

QCoro::Task<> SettingsViewModel::uninstall() {
  const quint64 opening = m_opening;
  QPointer self(this);
  // The answer does not matter: a cancelled prompt closes the panel like a done uninstall.
  co_await m_uninstall();
  if (self && m_open && opening == m_opening) emit closeRequested();
}
