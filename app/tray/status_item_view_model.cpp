/*
 * Turns the home view-model's state and the service-ready flag into the texts, icon, colour and
 * enabled state the tray shows. It keeps no state of its own: every getter reads HomeViewModel and
 * ServiceReady afresh. Both sources' change signals are forwarded as one changed signal, after
 * which the item re-reads everything. Texts are looked up by key in the home screen's language.
 */
#include "tray/status_item_view_model.h"

#include "core/l10n.h"
#include "core/theme/app_theme.h"
#include "providers/service_ready.h"
#include "screens/home_view_model.h"

StatusItemViewModel::StatusItemViewModel(HomeViewModel& home, ServiceReady& ready, QObject* parent)
    : QObject(parent), m_home(home), m_ready(ready) {
  connect(&m_home, &HomeViewModel::changed, this, &StatusItemViewModel::changed);
  connect(&m_ready, &ServiceReady::readyChanged, this, &StatusItemViewModel::changed);
}

// Only a disconnected status with an error gives the error icon; connecting with an error still
// gives busy. The last return covers values outside the enum.
StatusItemViewModel::Icon StatusItemViewModel::iconFor(VpnStatus status, bool hasError) {
  switch (status) {
    case VpnStatus::disconnected:
      return hasError ? Icon::error : Icon::disconnected;
    case VpnStatus::connecting:
    case VpnStatus::disconnecting:
      return Icon::busy;
    case VpnStatus::connected:
      return Icon::connected;
  }
  return Icon::disconnected;
}

StatusItemViewModel::Icon StatusItemViewModel::icon() const {
  return iconFor(m_home.status(), m_home.showError());
}

QColor StatusItemViewModel::iconColor() const {
  // The round button's colour, and the theme's error colour after a failed attempt.
  return icon() == Icon::error ? AppTheme::light().colors.error : m_home.statusColor();
}

QString StatusItemViewModel::toolTip() const {
  // Title, then the state line, then the error message on a third line only while the home screen
  // shows an error.
  QString tip = t(QStringLiteral("appTitle"), lang()) + u'\n' + stateLine();
  if (m_home.showError()) tip += u'\n' + m_home.errorMessage();
  return tip;
}

QString StatusItemViewModel::stateLine() const {
  // The elapsed time is appended after a space only while the home screen shows it.
  if (!m_home.showTime()) return m_home.statusText();
  return m_home.statusText() + u' ' + m_home.timeText();
}

bool StatusItemViewModel::showServer() const { return m_home.showServer(); }

QString StatusItemViewModel::serverLine() const {
  return t(QStringLiteral("server"), lang()) + QStringLiteral(": ") + m_home.serverAddress();
}

QString StatusItemViewModel::toggleText() const {
  if (!m_home.pressable()) return t(QStringLiteral("noProfile"), lang());
  const VpnStatus status = m_home.status();
  // Connected and connecting offer disconnect; disconnected and disconnecting offer connect. When
  // the button is not pressable, the entry shows the noProfile text instead.
  const bool pressDisconnects = status == VpnStatus::connected || status == VpnStatus::connecting;
  return extraText(pressDisconnects ? QStringLiteral("actionDisconnect") : QStringLiteral("actionConnect"), lang());
}

// Needs both the service ready and the home button pressable.
bool StatusItemViewModel::toggleEnabled() const { return m_ready.ready() && m_home.pressable(); }

QString StatusItemViewModel::openText() const { return extraText(QStringLiteral("openApp"), lang()); }

QString StatusItemViewModel::quitText() const { return extraText(QStringLiteral("quit"), lang()); }

void StatusItemViewModel::toggleConnection() {
  // Checked again so that an entry triggered after the state turned disabled does nothing.
  if (toggleEnabled()) m_home.toggleConnection();
}

QString StatusItemViewModel::lang() const { return m_home.languageCode(); }
