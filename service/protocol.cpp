#include "protocol.h"

#include <algorithm>
#include <cctype>

#include "json_text.h"

namespace ostrivel {
namespace {

using nlohmann::ordered_json;

bool equalFoldAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The parser's message without its "[json.exception.parse_error.101] " tag.
std::string describeParseError(const nlohmann::json::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

std::string typeMismatch(std::string_view key, std::string_view wanted, const ordered_json& value) {
  return std::string(key) + " must be " + std::string(wanted) + ", not " + value.type_name();
}

// How deeply arrays and objects nest in `text`, counted without parsing it.
int nestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

Status decodeRequest(std::string_view line, Request& req) {
  // Nested values are converted, written and freed recursively; a line of a million brackets would
  // exhaust the stack.
  if (nestingDepth(line) > kMaxRequestDepth) return Error("exceeded max depth");
  ordered_json doc;
  try {
    doc = ordered_json::parse(line);
  } catch (const nlohmann::json::parse_error& e) {
    return Error(describeParseError(e));
  }
  if (doc.is_null()) return std::nullopt;
  if (!doc.is_object()) return Error(std::string("a request must be an object, not ") + doc.type_name());

  struct StringField {
    const char* key;
    std::string Request::*field;
  };
  static constexpr StringField kStringFields[] = {
      {"type", &Request::Type},
      {"id", &Request::ID},
      {"server_ip", &Request::ServerIP},
      {"gateway", &Request::Gateway},
  };

  // Like the fields of a struct: every key is applied in order, later ones win, and the first
  // mismatch is reported after the rest of the object has been decoded.
  Status firstError;
  for (const auto& [key, value] : doc.items()) {
    if (value.is_null()) continue;
    if (equalFoldAscii(key, "config")) {
      if (value.is_object()) {
        req.Config = nlohmann::json(value);
      } else if (!firstError) {
        firstError = Error(typeMismatch("config", "an object", value));
      }
      continue;
    }
    for (const auto& f : kStringFields) {
      if (!equalFoldAscii(key, f.key)) continue;
      if (value.is_string()) {
        req.*f.field = value.get<std::string>();
      } else if (!firstError) {
        firstError = Error(typeMismatch(f.key, "a string", value));
      }
      break;
    }
  }
  return firstError;
}

std::string encode(const Response& r) {
  ordered_json j;
  j["type"] = r.Type;
  if (!r.ID.empty()) j["id"] = r.ID;
  j["success"] = r.Success;
  if (!r.Error.empty()) j["error"] = r.Error;
  if (!r.VpnState.empty()) j["vpn_state"] = r.VpnState;
  if (r.Duration != 0) j["duration"] = r.Duration;
  return compactJson(j);
}

std::string encode(const StateEvent& e) {
  ordered_json j;
  j["type"] = e.Type;
  j["vpn_state"] = e.VpnState;
  if (e.Duration != 0) j["duration"] = e.Duration;
  if (!e.Reason.empty()) j["reason"] = e.Reason;
  return compactJson(j);
}

}  // namespace ostrivel
