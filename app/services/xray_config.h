#pragma once

#include <nlohmann/json.hpp>

#include "models/vless_profile.h"

// The local SOCKS5 port Xray listens on. The daemon waits for this port and points tun2socks at it,
// so it must change together with the daemon's own constant.
inline constexpr int kXraySocksPort = 10808;

// The Xray client configuration for `profile`: a local SOCKS5 proxy whose traffic leaves through
// one VLESS outbound secured with Reality over TCP. Key order is part of the wire format, hence
// ordered_json. Profile fields are copied unchanged; the link's security and type are not used.
nlohmann::ordered_json buildXrayConfig(const VlessProfile& profile);
