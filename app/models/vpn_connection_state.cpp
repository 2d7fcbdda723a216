#include "models/vpn_connection_state.h"

QString toString(VpnStatus status) {
  switch (status) {
    case VpnStatus::disconnected:
      return QStringLiteral("VpnStatus.disconnected");
    case VpnStatus::connecting:
      return QStringLiteral("VpnStatus.connecting");
    case VpnStatus::connected:
      return QStringLiteral("VpnStatus.connected");
    case VpnStatus::disconnecting:
      return QStringLiteral("VpnStatus.disconnecting");
  }
  return {};
}

VpnConnectionState::VpnConnectionState(VpnStatus status, std::chrono::microseconds connectionDuration,
                                       std::optional<QString> errorMessage)
    : m_status(status), m_connectionDuration(connectionDuration), m_errorMessage(std::move(errorMessage)) {}

VpnConnectionState::Ptr VpnConnectionState::initial() {
  static const Ptr kInitial = make(VpnStatus::disconnected, std::chrono::microseconds::zero(), std::nullopt);
  return kInitial;
}

VpnConnectionState::Ptr VpnConnectionState::make(VpnStatus status,
                                                 std::chrono::microseconds connectionDuration,
                                                 std::optional<QString> errorMessage) {
  return Ptr(new VpnConnectionState(status, connectionDuration, std::move(errorMessage)));
}

VpnConnectionState::Ptr VpnConnectionState::copyWith(const Changes& changes) const {
  return make(changes.status.value_or(m_status), changes.connectionDuration.value_or(m_connectionDuration),
              changes.errorMessage);
}
