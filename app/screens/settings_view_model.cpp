/*
 * Backs the settings panel: which entries show, the leak protection switch and its note, and the
 * entry actions. Profile and protection changes are forwarded as changed; connection changes pass
 * through followConnection, which records the protection choice in force while a tunnel is up so
 * the note can show a pending change. opened() and closed() both bump a counter that lets a late
 * uninstall answer close only the opening that asked.
 */
#include "screens/settings_view_model.h"

#include <QDesktopServices>
#include <QPointer>

#include "providers/connection_notifier.h"
#include "providers/leak_protection_notifier.h"
#include "providers/profile_notifier.h"
#include "services/detached_task.h"

// The address comes from a compile-time macro.
QUrl SettingsViewModel::websiteUrl() { return QUrl(QStringLiteral(OSTRIVEL_WEBSITE)); }

QUrl SettingsViewModel::contactUrl() { return contactUrlOf(QStringLiteral(OSTRIVEL_WEBSITE)); }

// Strips every trailing slash first: "site//" becomes "site", then "site/contact/".
QUrl SettingsViewModel::contactUrlOf(const QString& website) {
  QString base = website;
  while (base.endsWith(u'/')) base.chop(1);
  return QUrl(base + QStringLiteral("/contact/"));
}

SettingsViewModel::SettingsViewModel(ProfileNotifier& profile, ConnectionNotifier& connection,
                                     LeakProtectionNotifier& protection, Uninstaller uninstall, QObject* parent)
    : QObject(parent),
      m_profile(profile),
      m_connection(connection),
      m_protection(protection),
      m_uninstall(std::move(uninstall)) {
  QObject::connect(&profile, &ProfileNotifier::stateChanged, this, &SettingsViewModel::changed);
  QObject::connect(&protection, &LeakProtectionNotifier::stateChanged, this, &SettingsViewModel::changed);
  QObject::connect(&connection, &ConnectionNotifier::stateChanged, this, &SettingsViewModel::followConnection);
  // Records the choice at once in case a tunnel is already up when the model is made.
  followConnection();
}

bool SettingsViewModel::showDelete() const { return m_profile.hasValidProfile(); }

bool SettingsViewModel::leakProtection() const { return m_protection.enabled(); }

// No record means no tunnel, hence no note; otherwise the note shows only while the switch differs
// from the recorded choice.
bool SettingsViewModel::showNextConnectNote() const {
  return m_protectionInUse && *m_protectionInUse != m_protection.enabled();
}

// The switch's shown value follows the notifier's stateChanged, not this call.
void SettingsViewModel::setLeakProtection(bool on) {
  runDetached(m_protection.setEnabled(on), QStringLiteral("Saving the leak protection choice"));
}

void SettingsViewModel::followConnection() {
  const bool down = m_connection.status() == VpnStatus::disconnected;
  // Recorded exactly while a tunnel is up: nothing to do unless it has just come up or gone down.
  if (down == !m_protectionInUse) return;
  m_protectionInUse = down ? std::nullopt : std::optional(m_protection.enabled());
  emit changed();
}

void SettingsViewModel::opened() {
  ++m_opening;
  m_open = true;
}

void SettingsViewModel::closed() {
  ++m_opening;
  m_open = false;
}

// The close is asked for at once, without waiting for the delete to finish.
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
  // Captured before the await so a close and reopen during the prompt is detected after it.
  const quint64 opening = m_opening;
  QPointer self(this);
  // The answer does not matter: a cancelled prompt closes the panel like a done uninstall.
  co_await m_uninstall();
  if (self && m_open && opening == m_opening) emit closeRequested();
}
