#include "screens/home_view_model.h"

#include <QQuickWindow>
#include <memory>

#include "core/l10n.h"
#include "providers/connection_notifier.h"
#include "providers/locale_notifier.h"
#include "providers/profile_notifier.h"
#include "providers/theme_mode_notifier.h"
#include "services/detached_task.h"

HomeViewModel::HomeViewModel(ConnectionNotifier& connection, ProfileNotifier& profile, LocaleNotifier& locale,
                             ThemeModeNotifier& themeMode, QObject* parent)
    : QObject(parent), m_connection(connection), m_profile(profile), m_locale(locale), m_themeMode(themeMode) {
  QObject::connect(&connection, &ConnectionNotifier::stateChanged, this, &HomeViewModel::onStateChanged);
  QObject::connect(&profile, &ProfileNotifier::stateChanged, this, &HomeViewModel::onStateChanged);
  QObject::connect(&locale, &LocaleNotifier::stateChanged, this, &HomeViewModel::onStateChanged);
  QObject::connect(&themeMode, &ThemeModeNotifier::stateChanged, this, &HomeViewModel::onStateChanged);
}

QColor HomeViewModel::statusColorFor(VpnStatus status, bool validProfile) {
  switch (status) {
    case VpnStatus::disconnected:
      return validProfile ? QColor(0x7C3AED) : QColor(0x8896AB);
    case VpnStatus::connecting:
    case VpnStatus::disconnecting:
      return QColor(0xFF9800);
    case VpnStatus::connected:
      return QColor(0x00C853);
  }
  return {};
}

QString HomeViewModel::statusKeyFor(VpnStatus status) {
  switch (status) {
    case VpnStatus::disconnected:
      return QStringLiteral("disconnected");
    case VpnStatus::connecting:
      return QStringLiteral("connecting");
    case VpnStatus::connected:
      return QStringLiteral("connected");
    case VpnStatus::disconnecting:
      return QStringLiteral("disconnecting");
  }
  return {};
}

QString HomeViewModel::hintKeyFor(VpnStatus status, bool validProfile) {
  if (status == VpnStatus::connected) return QStringLiteral("tapDisconnect");
  return validProfile ? QStringLiteral("tapConnect") : QStringLiteral("noProfile");
}

QString HomeViewModel::formatDuration(qint64 seconds) {
  const auto part = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
  return part(seconds / 3600) + u':' + part(seconds / 60 % 60) + u':' + part(seconds % 60);
}

VpnStatus HomeViewModel::status() const { return m_connection.status(); }

bool HomeViewModel::hasValidProfile() const { return m_profile.hasValidProfile(); }

QString HomeViewModel::statusText() const { return t(statusKey(), languageCode()); }

QString HomeViewModel::hintText() const { return t(hintKey(), languageCode()); }

QString HomeViewModel::errorMessage() const { return m_connection.errorMessage(); }

QString HomeViewModel::timeText() const { return formatDuration(m_connection.connectedSeconds()); }

QString HomeViewModel::serverAddress() const { return m_profile.serverAddress(); }

QString HomeViewModel::portText() const { return QString::number(m_profile.port()); }

QString HomeViewModel::sni() const { return m_profile.sni(); }

QString HomeViewModel::languageCode() const { return m_locale.languageCode(); }

bool HomeViewModel::themeSwitchShowsSun() const { return m_themeMode.isDark(); }

QString HomeViewModel::themeSwitchTooltip() const {
  return m_themeMode.isDark() ? QStringLiteral("Light") : QStringLiteral("Dark");
}

void HomeViewModel::toggleConnection() {
  // The button ignores presses without a valid profile, in every status.
  if (!pressable()) return;
  runDetached(m_connection.toggleConnection(), QStringLiteral("Toggling the connection"));
}

void HomeViewModel::clearError() { m_connection.clearError(); }

void HomeViewModel::toggleTheme() { runDetached(m_themeMode.toggle(), QStringLiteral("Switching the theme")); }

void HomeViewModel::setLocale(const QString& code) {
  runDetached(m_locale.setLocale(code), QStringLiteral("Switching the language"));
}

void HomeViewModel::setWindow(QQuickWindow* window) {
  m_window = window;
  followAfterFrame(status());
}

void HomeViewModel::updateAnimations(VpnStatus status) {
  switch (status) {
    case VpnStatus::disconnected:
      m_rotation.reset();
      m_pulse.reset();
      return;
    case VpnStatus::connecting:
    case VpnStatus::disconnecting:
      m_rotation.repeat();
      m_pulse.stop();
      return;
    case VpnStatus::connected:
      m_rotation.stop();
      m_pulse.repeatWithReverse();
      return;
  }
}

void HomeViewModel::onStateChanged() {
  emit changed();
  followAfterFrame(status());
}

void HomeViewModel::followAfterFrame(VpnStatus shown) {
  if (!m_window) {
    updateAnimations(shown);
    return;
  }
  // One call per change, after the frame that showed it; the calls run in the order of the changes.
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(
      m_window, &QQuickWindow::frameSwapped, this,
      [this, shown, once] {
        QObject::disconnect(*once);
        updateAnimations(shown);
      },
      Qt::QueuedConnection);
  m_window->update();
}
