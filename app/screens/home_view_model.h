#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "models/vpn_connection_state.h"
#include "screens/animation_controller.h"

class ConnectionNotifier;
class LocaleNotifier;
class ProfileNotifier;
class ThemeModeNotifier;

// The home screen's behaviour: what it shows for the connection status and the profile, and what
// its presses do. Every property changes with `changed`, once per state change of a holder it
// watches (about once a second while connected); the two animation controllers tick on their own
// and change only the layer bound to them.
class HomeViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the app's scope")
  Q_PROPERTY(bool hasValidProfile READ hasValidProfile NOTIFY changed)
  Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
  // False while disconnected: the status line then takes the theme's on-surface colour.
  Q_PROPERTY(bool statusTextInStatusColor READ statusTextInStatusColor NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
  // Whether the connection button reacts to a press and shows the pointing hand.
  Q_PROPERTY(bool pressable READ pressable NOTIFY changed)
  // What screen readers call the connection button: what a press would do.
  Q_PROPERTY(QString buttonName READ buttonName NOTIFY changed)
  Q_PROPERTY(bool showPulse READ showPulse NOTIFY changed)
  Q_PROPERTY(bool showArcs READ showArcs NOTIFY changed)
  Q_PROPERTY(bool showError READ showError NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(bool showTime READ showTime NOTIFY changed)
  Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
  Q_PROPERTY(bool showServer READ showServer NOTIFY changed)
  Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY changed)
  Q_PROPERTY(QString portText READ portText NOTIFY changed)
  Q_PROPERTY(QString sni READ sni NOTIFY changed)
  Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
  // The theme switch: a sun with "Light" while dark, a moon with "Dark" while light.
  Q_PROPERTY(bool themeSwitchShowsSun READ themeSwitchShowsSun NOTIFY changed)
  Q_PROPERTY(QString themeSwitchTooltip READ themeSwitchTooltip NOTIFY changed)
  // The switch's name for screen readers, in the current language.
  Q_PROPERTY(QString themeSwitchName READ themeSwitchName NOTIFY changed)
  Q_PROPERTY(AnimationController* rotation READ rotation CONSTANT)
  Q_PROPERTY(AnimationController* pulse READ pulse CONSTANT)

 public:
  static constexpr std::chrono::milliseconds kRotationPeriod{3000};
  static constexpr std::chrono::milliseconds kPulsePeriod{1500};

  // The holders must outlive the model.
  HomeViewModel(ConnectionNotifier& connection, ProfileNotifier& profile, LocaleNotifier& locale,
                ThemeModeNotifier& themeMode, QObject* parent = nullptr);

  // The decisions, as plain functions of what the screen watches.
  static QColor statusColorFor(VpnStatus status, bool validProfile);
  static QString statusKeyFor(VpnStatus status);
  // While connecting or connected a press disconnects, which needs no profile; otherwise it
  // connects, which needs a valid one. The hint and the button's name say what a press does.
  static bool pressableFor(VpnStatus status, bool validProfile);
  static QString hintKeyFor(VpnStatus status, bool validProfile);
  static QString buttonNameKeyFor(VpnStatus status);
  // H:M:S, each part at least two digits; hours do not wrap at 24.
  static QString formatDuration(qint64 seconds);

  VpnStatus status() const;
  bool hasValidProfile() const;
  QColor statusColor() const { return statusColorFor(status(), hasValidProfile()); }
  bool statusTextInStatusColor() const { return status() != VpnStatus::disconnected; }
  QString statusKey() const { return statusKeyFor(status()); }
  QString statusText() const;
  QString hintKey() const { return hintKeyFor(status(), hasValidProfile()); }
  QString hintText() const;
  bool pressable() const { return pressableFor(status(), hasValidProfile()); }
  QString buttonName() const;
  bool showPulse() const { return status() == VpnStatus::connected; }
  bool showArcs() const { return status() == VpnStatus::connecting || status() == VpnStatus::disconnecting; }
  bool showError() const { return !errorMessage().isEmpty(); }
  QString errorMessage() const;
  bool showTime() const { return status() == VpnStatus::connected; }
  QString timeText() const;
  bool showServer() const { return hasValidProfile(); }
  QString serverAddress() const;
  QString portText() const;
  QString sni() const;
  QString languageCode() const;
  bool themeSwitchShowsSun() const;
  QString themeSwitchTooltip() const;
  QString themeSwitchName() const;
  AnimationController* rotation() { return &m_rotation; }
  AnimationController* pulse() { return &m_pulse; }

  // The presses. Each starts its work and returns; the result arrives through the holders.
  Q_INVOKABLE void toggleConnection();
  Q_INVOKABLE void clearError();
  Q_INVOKABLE void toggleTheme();
  Q_INVOKABLE void setLocale(const QString& code);

  // The window whose frames the screen is drawn in. Once it is set, the controllers follow each
  // shown status one frame after it was drawn; without one (no window) they follow at once.
  Q_INVOKABLE void setWindow(QQuickWindow* window);
  // Starts and stops the controllers for the status a frame showed.
  void updateAnimations(VpnStatus status);

 signals:
  void changed();

 private:
  void onStateChanged();
  void followAfterFrame(VpnStatus shown);

  ConnectionNotifier& m_connection;
  ProfileNotifier& m_profile;
  LocaleNotifier& m_locale;
  ThemeModeNotifier& m_themeMode;
  AnimationController m_rotation{kRotationPeriod};
  AnimationController m_pulse{kPulsePeriod};
  QPointer<QQuickWindow> m_window;
};
