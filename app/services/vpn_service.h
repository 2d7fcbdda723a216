#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "models/vless_profile.h"
#include "models/vpn_connection_state.h"

class ServiceIpc;

// Brings the tunnel up and down through the daemon and keeps the app's connection state: it
// follows the daemon's state events, counts the connected time with a one-second timer of its own
// (from the wall clock) and records failures as the state's error message, the failure kind's
// prefix followed by its message.
//
// Every new state is emitted on `stateStream` one turn of the event loop after it was made, in
// order. `connect` and `disconnect` never fail: a failure ends in `disconnected` with a message.
class VpnService : public QObject {
  Q_OBJECT

 public:
  explicit VpnService(ServiceIpc* ipc, QObject* parent = nullptr);
  ~VpnService() override;

  // Completes when the attempt has ended. The caller passes a valid profile; `protect` asks the
  // daemon for leak protection.
  QCoro::Task<> connect(VlessProfile profile, bool protect = false);
  // Completes when the tunnel is down as far as the app is concerned.
  QCoro::Task<> disconnect();

  // Stops the timer and the daemon's events; no state is emitted afterwards.
  void dispose();

 signals:
  void stateStream(const VpnConnectionState::Ptr& state);

 private:
  using WallClock = std::chrono::system_clock;

  QCoro::Task<QString> resolveHost(QString host);
  QCoro::Task<std::optional<QString>> getDefaultGateway();
  void startDurationTimer();
  void stopDurationTimer();
  void onServiceEvent(const nlohmann::ordered_json& event);
  void updateState(VpnConnectionState::Ptr state);

  QPointer<ServiceIpc> m_ipc;
  QTimer m_durationTimer;
  std::optional<WallClock::time_point> m_connectTime;
  VpnConnectionState::Ptr m_state = VpnConnectionState::initial();
  bool m_disposed = false;
};
