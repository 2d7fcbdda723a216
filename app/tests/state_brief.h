#pragma once

#include <string>

#include "models/vpn_connection_state.h"

// Status and message of a state, short enough to compare lists of them.
inline std::string brief(const VpnConnectionState::Ptr& state) {
  std::string text = toString(state->status()).toStdString();
  if (state->errorMessage()) text += " / " + state->errorMessage()->toStdString();
  return text;
}
