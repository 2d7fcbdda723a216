#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include "models/vpn_connection_state.h"

class HomeViewModel;
class ServiceReady;

// What the menu bar item shows and what its menu does, decided from the same view-model as the home
// screen, so the window and the item always agree. `changed` follows every change of the home
// screen's state (once a second while connected) and of the service's readiness.
class StatusItemViewModel : public QObject {
  Q_OBJECT

 public:
  // The picture of the item. On macOS a template image (one shape per value, tinted by the menu
  // bar); elsewhere the same shape in `iconColor`.
  enum class Icon { disconnected, busy, connected, error };
  Q_ENUM(Icon)

  // Both must outlive the model.
  StatusItemViewModel(HomeViewModel& home, ServiceReady& ready, QObject* parent = nullptr);

  // An error only after a failed attempt: disconnected with a message.
  static Icon iconFor(VpnStatus status, bool hasError);

  Icon icon() const;
  QColor iconColor() const;
  // The app's name, the state line and, after a failed attempt, the message.
  QString toolTip() const;
  // The menu's first, disabled line: the state, and the connected time while connected.
  QString stateLine() const;
  // The stored profile's server, shown only with a valid profile.
  bool showServer() const;
  QString serverLine() const;
  // Connect or Disconnect as a press of the round button would do; without a profile the button's
  // hint, disabled. Disabled too until the service is ready.
  QString toggleText() const;
  bool toggleEnabled() const;
  QString openText() const;
  QString quitText() const;

  // The round button's press, when the menu entry is enabled.
  void toggleConnection();

 signals:
  void changed();

 private:
  QString lang() const;

  HomeViewModel& m_home;
  ServiceReady& m_ready;
};
