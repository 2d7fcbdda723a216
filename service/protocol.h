#pragma once

#include <cstddef>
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
  bool Protect = false;  // connect: close what leaks beside the tunnel (IPv6, DNS)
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

// The most values a request line may hold (every object, array, string, number, boolean and null
// counts; keys do not), and the deepest it may nest arrays and objects, the request object included.
// The app's connect takes about 50 values nested 7 deep. Bounds on what a line can cost to decode,
// to hold and to walk: a 1 MiB line of "{}" would otherwise become a tree of 58 MiB.
inline constexpr size_t kMaxRequestValues = 4096;
inline constexpr size_t kMaxRequestDepth = 64;

// Decodes one request line into `req`. Key names match without regard to letter case and unknown keys
// are ignored. A line beyond kMaxRequestValues or kMaxRequestDepth is refused before anything is
// built. On failure the error describes the fault and `req` keeps what was decoded, its ID included
// when the line was a JSON object whose id is a string.
Status decodeRequest(std::string_view line, Request& req);

// Whether `line` looks like a line of an HTTP request: a request line ("POST / HTTP/1.1") or a Host or
// Origin header. A web page can make a browser send such a request to the control port, with a body of
// request lines of its choosing; no request line of the protocol looks like either.
bool looksLikeHttp(std::string_view line);

// Compact JSON with the keys in wire order; empty texts and zero durations are left out.
std::string encode(const Response& response);
std::string encode(const StateEvent& event);

}  // namespace ostrivel
