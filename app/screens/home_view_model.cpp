#include "screens/home_view_model.h"

#include <QQuickWindow>
#include <memory>

#include "core/l10n.h"
#include "core/theme/app_theme.h"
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
  // The status colours are the same in both themes.
  const ThemeColors& colors = AppTheme::light().colors;
  switch (status) {
    case VpnStatus::disconnected:
      return validProfile ? colors.statusReady : colors.statusNoProfile;
    case VpnStatus::connecting:
    case VpnStatus::disconnecting:
      return colors.statusBusy;
    case VpnStatus::connected:
      return colors.statusConnected;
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

namespace {

bool pressDisconnects(VpnStatus status) {
  return status == VpnStatus::connected || status == VpnStatus::connecting;
}

}  // namespace

bool HomeViewModel::pressableFor(VpnStatus status, bool validProfile) {
  return pressDisconnects(status) || validProfile;
}

QString HomeViewModel::hintKeyFor(VpnStatus status, bool validProfile) {
  if (pressDisconnects(status)) return QStringLiteral("tapDisconnect");
  return validProfile ? QStringLiteral("tapConnect") : QStringLiteral("noProfile");
}

QString HomeViewModel::buttonNameKeyFor(VpnStatus status) {
  return pressDisconnects(status) ? QStringLiteral("actionDisconnect") : QStringLiteral("actionConnect");
}

QString HomeViewModel::formatDuration(qint64 seconds) {
  const auto part = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
  return part(seconds / 3600) + u':' + part(seconds / 60 % 60) + u':' + part(seconds % 60);
}

VpnStatus HomeViewModel::status() const { return m_connection.status(); }

bool HomeViewModel::hasValidProfile() const { return m_profile.hasValidProfile(); }

QString HomeViewModel::statusText() const { return t(statusKey(), languageCode()); }

QString HomeViewModel::hintText() const { return t(hintKey(), languageCode()); }

QString HomeViewModel::buttonName() const { return extraText(buttonNameKeyFor(status()), languageCode()); }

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

QString HomeViewModel::themeSwitchName() const {
  return extraText(m_themeMode.isDark() ? QStringLiteral("themeLight") : QStringLiteral("themeDark"), languageCode());
}

void HomeViewModel::toggleConnection() {
  // Without a valid profile only a disconnect can be pressed.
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
