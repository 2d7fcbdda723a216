#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "error.h"

namespace ostrivel {

// The Xray configuration as the file holds it: keys in ascending byte order at every level, two blanks of
// indentation, ": " after keys, {} and [] for empty containers, no line feed at the end, numbers in
// their shortest round-trip form, "<", ">" and "&" escaped. Fails on values nested deeper than
// kMaxConfigDepth, which would otherwise exhaust the stack.
Status encodeConfig(const nlohmann::json& config, std::string& text);

inline constexpr int kMaxConfigDepth = 1000;

// Puts `text` at `path` as a fresh file readable and writable by its owner alone (replaceFile): whatever
// was at that name before, a link or a FIFO included, is replaced and left untouched.
Status writeConfigFile(const std::string& path, const std::string& text);

}  // namespace ostrivel
