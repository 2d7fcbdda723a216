#include "protocol.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "json_text.h"

namespace ostrivel {
namespace {

using nlohmann::json;

bool equalFoldAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string typeMismatch(std::string_view key, std::string_view wanted, const json& value) {
  return std::string(key) + " must be " + std::string(wanted) + ", not " + value.type_name();
}

// Builds a Request from the events of nlohmann's SAX parser, which walks the text with a stack of its
// own, not by recursion. Like the fields of a struct: the request object's keys are applied in the
// order they come, later ones win, values of unknown keys are passed over without being kept, and the
// first mismatch is reported after the rest of the object has been decoded. Only `config` becomes a
// tree (with std::map objects, so a key costs a logarithmic lookup, not a walk through its siblings).
class RequestBuilder {
 public:
  bool null() { return scalar(json(nullptr)); }
  bool boolean(bool v) { return scalar(json(v)); }
  bool number_integer(json::number_integer_t v) { return scalar(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return scalar(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return scalar(json(v)); }
  bool string(json::string_t& v) { return scalar(json(std::move(v))); }
  bool binary(json::binary_t&) { return true; }  // JSON text has none
  bool start_object(size_t) { return open(json::object()); }
  bool start_array(size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& k) {
    if (!config_.empty()) {
      configKey_ = std::move(k);
    } else if (depth_ == 1) {
      member_ = Member::Unknown;
      for (const auto& f : kStringFields) {
        if (equalFoldAscii(k, f.key)) {
          member_ = Member::String;
          stringField_ = &f;
        }
      }
      if (equalFoldAscii(k, "config")) member_ = Member::Config;
      if (equalFoldAscii(k, "protect")) member_ = Member::Protect;
    }
    return true;
  }
  bool parse_error(size_t, const std::string&, const json::exception& e) {
    notARequest_ = Error(describeJsonError(e));
    return false;
  }

  // The outcome once the walk has ended: the request, or why the line is none.
  Status finish(Request& req) {
    if (notARequest_) return notARequest_;
    req = std::move(req_);
    return firstError_;
  }

 private:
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
  enum class Member { Unknown, String, Config, Protect };

  bool scalar(json v) {
    if (!config_.empty()) {
      place(std::move(v));
    } else if (depth_ == 0) {
      if (!v.is_null()) {
        notARequest_ = Error(std::string("a request must be an object, not ") + v.type_name());
      }
    } else if (depth_ == 1) {
      apply(v);
    }
    return true;
  }

  bool open(json container) {
    if (!config_.empty()) {
      config_.push_back(place(std::move(container)));
    } else if (depth_ == 0) {
      if (!container.is_object()) {
        notARequest_ = Error(std::string("a request must be an object, not ") + container.type_name());
      }
    } else if (depth_ == 1) {
      if (member_ == Member::Config && container.is_object()) {
        building_ = json::object();
        config_.push_back(&building_);
      } else {
        apply(container);
      }
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (!config_.empty()) {
      config_.pop_back();
      if (config_.empty()) req_.Config = std::move(building_);
    }
    return true;
  }

  // A value of the request object's current key.
  void apply(const json& v) {
    if (v.is_null() || member_ == Member::Unknown) return;
    if (member_ == Member::Config) {
      if (!firstError_) firstError_ = Error(typeMismatch("config", "an object", v));
    } else if (member_ == Member::Protect) {
      if (v.is_boolean()) {
        req_.Protect = v.get<bool>();
      } else if (!firstError_) {
        firstError_ = Error(typeMismatch("protect", "a boolean", v));
      }
    } else if (v.is_string()) {
      req_.*stringField_->field = v.get<std::string>();
    } else if (!firstError_) {
      firstError_ = Error(typeMismatch(stringField_->key, "a string", v));
    }
  }

  // Puts `v` into the configuration's innermost open container; where it now lies. Containers above
  // it on the stack are not touched until it is closed, so the pointers held there stay valid.
  json* place(json v) {
    json& parent = *config_.back();
    if (parent.is_object()) {
      json& slot = parent[configKey_];  // a repeated key: the later value wins
      slot = std::move(v);
      return &slot;
    }
    parent.push_back(std::move(v));
    return &parent.back();
  }

  Request req_;
  Status firstError_;
  Status notARequest_;  // a syntax error, or a value other than an object or null
  size_t depth_ = 0;    // arrays and objects open
  Member member_ = Member::Unknown;
  const StringField* stringField_ = nullptr;
  json building_;              // the configuration being read
  std::vector<json*> config_;  // its open containers, innermost last; empty outside it
  std::string configKey_;      // the configuration's current key
};

}  // namespace

Status decodeRequest(std::string_view line, Request& req) {
  if (Status err = checkJsonText(line, kMaxRequestValues, kMaxRequestDepth)) return err;
  RequestBuilder builder;
  json::sax_parse(line.begin(), line.end(), &builder);
  return builder.finish(req);
}

namespace {

// A character of an HTTP token, such as a method name.
bool isTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool startsWithFoldAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalFoldAscii(text.substr(0, prefix.size()), prefix);
}

// "<method> <target> HTTP/1.<digit>": a token, one blank, a target without blanks or controls, one blank,
// the version.
bool isRequestLine(std::string_view line) {
  const size_t firstBlank = line.find(' ');
  if (firstBlank == 0 || firstBlank == std::string_view::npos) return false;
  if (!std::all_of(line.begin(), line.begin() + static_cast<ptrdiff_t>(firstBlank), isTokenChar)) {
    return false;
  }
  const std::string_view rest = line.substr(firstBlank + 1);
  const size_t secondBlank = rest.find(' ');
  if (secondBlank == 0 || secondBlank == std::string_view::npos) return false;
  const std::string_view target = rest.substr(0, secondBlank);
  if (!std::all_of(target.begin(), target.end(),
                   [](char c) { return static_cast<unsigned char>(c) > ' ' && c != 0x7F; })) {
    return false;
  }
  const std::string_view version = rest.substr(secondBlank + 1);
  return version.size() == 8 && version.starts_with("HTTP/1.") &&
         std::isdigit(static_cast<unsigned char>(version[7]));
}

}  // namespace

bool looksLikeHttp(std::string_view line) {
  return isRequestLine(line) || startsWithFoldAscii(line, "host:") || startsWithFoldAscii(line, "origin:");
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
