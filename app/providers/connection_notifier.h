#pragma once

#include <QCoroTask>
#include <QObject>

#include "models/vpn_connection_state.h"

class ProviderContainer;
class VpnService;

// The connection state the screens show. It takes over every state the VPN service publishes and
// turns the connection button's press into a connect or a disconnect.
//
// The flat properties show the current state's fields to bindings; C++ code uses `state()`, whose
// identity tells one state from the next.
class ConnectionNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(vpn::VpnStatus status READ status NOTIFY stateChanged)
  // Whole seconds of the connected time.
  Q_PROPERTY(qint64 connectedSeconds READ connectedSeconds NOTIFY stateChanged)
  // Empty when there is no message.
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)

 public:
  // Starts from the initial state, not from the service's current one.
  ConnectionNotifier(VpnService& service, ProviderContainer& container, QObject* parent = nullptr);

  const VpnConnectionState::Ptr& state() const { return m_state; }
  VpnStatus status() const { return m_state->status(); }
  qint64 connectedSeconds() const;
  QString errorMessage() const { return m_state->errorMessage().value_or(QString()); }

  // Connected or connecting: disconnect. Otherwise connect with the stored profile when there is a
  // valid one, else nothing at all. Completes when the service's connect or disconnect has.
  QCoro::Task<> toggleConnection();
  // Drops the error message from the shown state; the service is not told.
  VpnConnectionState::Ptr clearError();
  // Stops following the service and notifies nobody from then on.
  void dispose();

 signals:
  void stateChanged();

 private:
  void setState(VpnConnectionState::Ptr state);

  VpnService& m_service;
  ProviderContainer& m_container;
  VpnConnectionState::Ptr m_state = VpnConnectionState::initial();
  QMetaObject::Connection m_sub;
  bool m_disposed = false;
};
