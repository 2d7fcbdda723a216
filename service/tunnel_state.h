#pragma once

#include "protocol.h"

namespace ostrivel {

enum class TunnelState { Disconnected, Connecting, Connected, Disconnecting };

// The state as the control protocol writes it ("disconnected", "connecting", ...).
constexpr const char* stateText(TunnelState state) {
  switch (state) {
    case TunnelState::Disconnected:
      return kStateDisconnected;
    case TunnelState::Connecting:
      return kStateConnecting;
    case TunnelState::Connected:
      return kStateConnected;
    case TunnelState::Disconnecting:
      return kStateDisconnecting;
  }
  return kStateDisconnected;
}

}  // namespace ostrivel
