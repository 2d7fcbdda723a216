#pragma once

#include <QCoroTask>
#include <QObject>

#include "models/vpn_connection_state.h"

class ProviderContainer;
class VpnService;

// The connection state the screens show. It takes over every state the VPN service publishes and
// turns the connection button's press into a connect or a disconnect.
class ConnectionNotifier : public QObject {
  Q_OBJECT

 public:
  // Starts from the initial state, not from the service's current one.
  ConnectionNotifier(VpnService& service, ProviderContainer& container, QObject* parent = nullptr);

  const VpnConnectionState::Ptr& state() const { return m_state; }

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
