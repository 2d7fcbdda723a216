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
  } catch (const nlohmann::json::exception& e) {
    // A syntax error, or a number beyond the range of a double ("1e400"), which the parser reports
    // as out of range.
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

namespace {

// A compact JSON object written field by field in the order given; keys are this file's literals.
class CompactObject {
 public:
  CompactObject& addString(std::string_view key, const std::string& value) {
    return addRaw(key, quoteJson(value));
  }
  CompactObject& addBool(std::string_view key, bool value) { return addRaw(key, value ? "true" : "false"); }
  CompactObject& addInt(std::string_view key, int64_t value) { return addRaw(key, std::to_string(value)); }
  std::string finish() { return std::move(out_) + '}'; }

 private:
  CompactObject& addRaw(std::string_view key, std::string_view value) {
    out_ += out_.size() == 1 ? "\"" : ",\"";
    out_ += key;
    out_ += "\":";
    out_ += value;
    return *this;
  }

  std::string out_ = "{";
};

}  // namespace

std::string encode(const Response& r) {
  CompactObject o;
  o.addString("type", r.Type);
  if (!r.ID.empty()) o.addString("id", r.ID);
  o.addBool("success", r.Success);
  if (!r.Error.empty()) o.addString("error", r.Error);
  if (!r.VpnState.empty()) o.addString("vpn_state", r.VpnState);
  if (r.Duration != 0) o.addInt("duration", r.Duration);
  return o.finish();
}

std::string encode(const StateEvent& e) {
  CompactObject o;
  o.addString("type", e.Type);
  o.addString("vpn_state", e.VpnState);
  if (e.Duration != 0) o.addInt("duration", e.Duration);
  if (!e.Reason.empty()) o.addString("reason", e.Reason);
  return o.finish();
}

}  // namespace ostrivel
