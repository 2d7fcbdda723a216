#pragma once

#include <string>
#include <vector>

#include "models/vpn_connection_state.h"

// Status and message of a state, short enough to compare lists of them.
inline std::string brief(const VpnConnectionState::Ptr& state) {
  std::string text = toString(state->status()).toStdString();
  if (state->errorMessage()) text += " / " + state->errorMessage()->toStdString();
  return text;
}

// The briefs of a run of states, leaving out the connected-time timer's ticks: a tick repeats the
// status with a new duration, and it can fall anywhere while a slow disconnect is under way.
inline std::vector<std::string> briefsWithoutTicks(const std::vector<VpnConnectionState::Ptr>& states) {
  std::vector<std::string> result;
  for (size_t i = 0; i < states.size(); ++i) {
    const bool tick = i > 0 && states[i]->status() == states[i - 1]->status() && !states[i]->errorMessage() &&
                      states[i]->connectionDuration() != states[i - 1]->connectionDuration();
    if (!tick) result.push_back(brief(states[i]));
  }
  return result;
}
