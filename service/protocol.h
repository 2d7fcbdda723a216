#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "error.h"

namespace ostrivel {

inline constexpr const char* kStateDisconnected = "disconnected";
inline constexpr const char* kStateConnecting = "connecting";
inline constexpr const char* kStateConnected = "connected";
inline constexpr const char* kStateDisconnecting = "disconnecting";

// A client's request line. Fields a line leaves out (or sets to null) stay empty.
struct Request {
  std::string Type;
  std::string ID;
  nlohmann::json Config;  // null when the request carries none
  std::string ServerIP;
  std::string Gateway;
};

// The answer to one request, sent to the requesting client only.
struct Response {
  std::string Type = "response";
  std::string ID;
  bool Success = false;
  std::string Error;
  std::string VpnState;
  int64_t Duration = 0;
};

// A change of the tunnel state, sent to every client.
struct StateEvent {
  std::string Type = "stateChanged";
  std::string VpnState;
  int64_t Duration = 0;
  std::string Reason;
};

// Deepest nesting of arrays and objects that a request line may have.
inline constexpr int kMaxRequestDepth = 1000;

// Decodes one request line into `req`. Key names match without regard to letter case and unknown keys
// are ignored. On failure the error describes the fault and `req` keeps what was decoded, its ID
// included when the line was a JSON object whose id is a string.
Status decodeRequest(std::string_view line, Request& req);

// Compact JSON with the keys in wire order; empty texts and zero durations are left out.
std::string encode(const Response& response);
std::string encode(const StateEvent& event);

}  // namespace ostrivel
