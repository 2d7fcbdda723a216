#include "config_check.h"

#include <string>

namespace ostrivel {
namespace {

using nlohmann::json;

// Placeholders in the expected shape for the values that come from the user's profile. JSON text
// never decodes to a binary value, so nothing a client sends can be mistaken for one.
const json kText = json::binary({'t'});
const json kPort = json::binary({'p'});

const json& expectedShape() {
  static const json shape = {
      {"log", {{"loglevel", "warning"}}},
      {"inbounds", json::array({{
                       {"listen", "127.0.0.1"},
                       {"port", 10808},
                       {"protocol", "socks"},
                       {"settings", {{"udp", true}}},
                       {"sniffing", {{"enabled", true}, {"destOverride", json::array({"http", "tls"})}}},
                   }})},
      {"outbounds",
       json::array({
           {
               {"protocol", "vless"},
               {"settings",
                {{"vnext",
                  json::array({{
                      {"address", kText},
                      {"port", kPort},
                      {"users", json::array({{{"id", kText}, {"encryption", "none"}, {"flow", kText}}})},
                  }})}}},
               {"streamSettings",
                {
                    {"network", "tcp"},
                    {"security", "reality"},
                    {"realitySettings",
                     {{"serverName", kText},
                      {"fingerprint", kText},
                      {"publicKey", kText},
                      {"shortId", kText}}},
                }},
               {"tag", "proxy"},
           },
           {{"protocol", "freedom"}, {"tag", "direct"}},
       })},
  };
  return shape;
}

// A client's key as it shows in an error: quoted, and cut so that a huge key makes no huge answer.
std::string quoteKey(const std::string& key) {
  constexpr size_t kShown = 64;
  if (key.size() <= kShown) return json(key).dump(-1, ' ', false, json::error_handler_t::replace);
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
  return json(key.substr(0, cut)).dump(-1, ' ', false, json::error_handler_t::replace) + "...";
}

std::string member(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}

std::string where(const std::string& path) { return path.empty() ? "" : " in " + path; }

Status checkText(const json& got, const std::string& path) {
  if (!got.is_string()) return Error(path + " must be a string");
  const auto& text = got.get_ref<const std::string&>();
  if (text.size() > kMaxConfigText) {
    return Error(path + " must be at most " + std::to_string(kMaxConfigText) + " bytes");
  }
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return Error(path + " must not hold control characters");
  }
  return std::nullopt;
}

Status checkPort(const json& got, const std::string& path) {
  const bool inRange =
      got.is_number_integer() && got.get<int64_t>() >= 1 &&
      (got.is_number_unsigned() ? got.get<uint64_t>() : uint64_t(got.get<int64_t>())) <= 65535;
  if (!inRange) return Error(path + " must be an integer from 1 to 65535");
  return std::nullopt;
}

Status match(const json& want, const json& got, const std::string& path) {
  if (want.is_binary()) return want == kText ? checkText(got, path) : checkPort(got, path);
  if (want.is_object()) {
    if (!got.is_object()) return Error((path.empty() ? "the configuration" : path) + " must be an object");
    for (const auto& [key, value] : want.items()) {
      const auto it = got.find(key);
      if (it == got.end()) return Error("missing " + member(path, key));
      if (Status err = match(value, *it, member(path, key))) return err;
    }
    for (const auto& [key, value] : got.items()) {
      if (!want.contains(key)) return Error("unexpected key " + quoteKey(key) + where(path));
    }
    return std::nullopt;
  }
  if (want.is_array()) {
    const std::string entries = std::to_string(want.size()) + (want.size() == 1 ? " entry" : " entries");
    if (!got.is_array() || got.size() != want.size()) return Error(path + " must be an array of " + entries);
    for (size_t i = 0; i < want.size(); ++i) {
      if (Status err = match(want[i], got[i], path + "[" + std::to_string(i) + "]")) return err;
    }
    return std::nullopt;
  }
  // A constant: the same JSON type (10808.0 is no integer, "true" no boolean) and the same value.
  const bool sameType = want.is_number_integer() ? got.is_number_integer() : want.type() == got.type();
  if (!sameType || got != want) return Error(path + " must be " + want.dump());
  return std::nullopt;
}

}  // namespace

Status checkConfig(const json& config) { return match(expectedShape(), config, ""); }

json pinServerAddress(const json& config, const std::string& serverIP) {
  json pinned = config;
  json& proxy = pinned["outbounds"][0];
  if (!proxy["streamSettings"]["realitySettings"]["serverName"].get_ref<const std::string&>().empty()) {
    proxy["settings"]["vnext"][0]["address"] = serverIP;
  }
  return pinned;
}

}  // namespace ostrivel
