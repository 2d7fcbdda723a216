#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "error.h"

namespace ostrivel {

// Xray runs as root with whatever the configuration says, and a configuration can make it write files
// anywhere or open more listeners. So only the one shape the app builds is accepted: a SOCKS inbound
// on 127.0.0.1:10808 with UDP and http/tls sniffing, one VLESS + Reality outbound over TCP tagged
// "proxy", one freedom outbound tagged "direct", and `log` with only `loglevel` "warning". Object keys
// may come in any order; arrays keep the app's order; no other key is allowed anywhere.
//
// The profile's texts (server address, user id, flow, server name, fingerprint, public key, short id)
// are free, as the app copies them unchecked from a share link, but each must be a string of at most
// kMaxConfigText bytes without control characters, and the server port an integer from 1 to 65535.
//
// On failure the error says what is wrong and where ("outbounds[0].tag must be \"proxy\"").
Status checkConfig(const nlohmann::json& config);

inline constexpr size_t kMaxConfigText = 1024;

// The configuration with the VLESS server's address replaced by `serverIP`, as a protected tunnel runs
// it: once DNS goes through the tunnel, xray's own lookups of the server's name would go through it
// too and wait on the tunnel itself. Reality's server name keeps carrying the name to the server; when
// it is empty, what xray would send in its place is not known, so the address is left as it is.
// `config` must have passed checkConfig.
nlohmann::json pinServerAddress(const nlohmann::json& config, const std::string& serverIP);

}  // namespace ostrivel
