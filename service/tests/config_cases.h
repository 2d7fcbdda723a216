#pragma once

// Configurations for the daemon's configuration check: one of the shape the app builds, and a table
// of others, each with what the check must say about it.

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace config_cases {

using nlohmann::json;

// What the app's builder makes for a typical Reality profile.
inline json appShapedConfig() {
  return json::parse(R"({"log":{"loglevel":"warning"},
    "inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"socks","settings":{"udp":true},
                 "sniffing":{"enabled":true,"destOverride":["http","tls"]}}],
    "outbounds":[{"protocol":"vless",
                  "settings":{"vnext":[{"address":"vpn.example.net","port":443,
                    "users":[{"id":"d342d11e-d424-4583-b36e-524ab1f0afa4","encryption":"none","flow":"xtls-rprx-vision"}]}]},
                  "streamSettings":{"network":"tcp","security":"reality",
                    "realitySettings":{"serverName":"www.example.com","fingerprint":"chrome",
                      "publicKey":"Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw","shortId":"6ba85179"}},
                  "tag":"proxy"},
                 {"protocol":"freedom","tag":"direct"}]})");
}

struct Case {
  std::string name;
  std::function<void(json&)> change;  // applied to appShapedConfig()
  std::string error;                  // empty: the configuration is accepted
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline json& server(json& c) { return c["outbounds"][0]["settings"]["vnext"][0]; }
inline json& reality(json& c) { return c["outbounds"][0]["streamSettings"]["realitySettings"]; }

inline std::vector<Case> hostileCases() {
  const std::string serverPath = "outbounds[0].settings.vnext[0]";
  const std::string portRange = serverPath + ".port must be an integer from 1 to 65535";
  return {
      {"log file anywhere", [](json& c) { c["log"]["access"] = "/etc/x"; },
       R"(unexpected key "access" in log)"},
      {"error log", [](json& c) { c["log"]["error"] = "/var/root/e"; }, R"(unexpected key "error" in log)"},
      {"chatty log level", [](json& c) { c["log"]["loglevel"] = "debug"; },
       R"(log.loglevel must be "warning")"},
      {"no log", [](json& c) { c.erase("log"); }, "missing log"},
      {"extra inbound", [](json& c) { c["inbounds"].push_back(c["inbounds"][0]); },
       "inbounds must be an array of 1 entry"},
      {"no inbound", [](json& c) { c["inbounds"] = json::array(); }, "inbounds must be an array of 1 entry"},
      {"inbound on every address", [](json& c) { c["inbounds"][0]["listen"] = "0.0.0.0"; },
       R"(inbounds[0].listen must be "127.0.0.1")"},
      {"dokodemo inbound", [](json& c) { c["inbounds"][0]["protocol"] = "dokodemo-door"; },
       R"(inbounds[0].protocol must be "socks")"},
      {"other local port", [](json& c) { c["inbounds"][0]["port"] = 1080; },
       "inbounds[0].port must be 10808"},
      {"local port as text", [](json& c) { c["inbounds"][0]["port"] = "10808"; },
       "inbounds[0].port must be 10808"},
      {"local port as float", [](json& c) { c["inbounds"][0]["port"] = json::parse("10808.0"); },
       "inbounds[0].port must be 10808"},
      {"socks with accounts", [](json& c) { c["inbounds"][0]["settings"]["auth"] = "password"; },
       R"(unexpected key "auth" in inbounds[0].settings)"},
      {"udp as text", [](json& c) { c["inbounds"][0]["settings"]["udp"] = "true"; },
       "inbounds[0].settings.udp must be true"},
      {"udp off", [](json& c) { c["inbounds"][0]["settings"]["udp"] = false; },
       "inbounds[0].settings.udp must be true"},
      {"sniffing fakedns", [](json& c) { c["inbounds"][0]["sniffing"]["destOverride"][0] = "fakedns"; },
       R"(inbounds[0].sniffing.destOverride[0] must be "http")"},
      {"sniffing one more", [](json& c) { c["inbounds"][0]["sniffing"]["destOverride"].push_back("quic"); },
       "inbounds[0].sniffing.destOverride must be an array of 2 entries"},
      {"inbound tag", [](json& c) { c["inbounds"][0]["tag"] = "api"; },
       R"(unexpected key "tag" in inbounds[0])"},
      {"api section",
       [](json& c) {
         c["api"] = {{"tag", "api"}, {"services", {"HandlerService"}}};
       },
       R"(unexpected key "api")"},
      {"stats section", [](json& c) { c["stats"] = json::object(); }, R"(unexpected key "stats")"},
      {"routing section",
       [](json& c) {
         c["routing"] = {{"rules", json::array()}};
       },
       R"(unexpected key "routing")"},
      {"outbounds swapped", [](json& c) { std::swap(c["outbounds"][0], c["outbounds"][1]); },
       R"(outbounds[0].protocol must be "vless")"},
      {"blackhole outbound",
       [](json& c) {
         c["outbounds"].push_back({{"protocol", "blackhole"}, {"tag", "b"}});
       },
       "outbounds must be an array of 2 entries"},
      {"freedom redirect",
       [](json& c) {
         c["outbounds"][1]["settings"] = {{"redirect", "127.0.0.1:22"}};
       },
       R"(unexpected key "settings" in outbounds[1])"},
      {"proxy tag", [](json& c) { c["outbounds"][0]["tag"] = "direct"; },
       R"(outbounds[0].tag must be "proxy")"},
      {"no proxy tag", [](json& c) { c["outbounds"][0].erase("tag"); }, "missing outbounds[0].tag"},
      {"two servers", [](json& c) { c["outbounds"][0]["settings"]["vnext"].push_back(server(c)); },
       "outbounds[0].settings.vnext must be an array of 1 entry"},
      {"two users", [](json& c) { server(c)["users"].push_back(server(c)["users"][0]); },
       serverPath + ".users must be an array of 1 entry"},
      {"user level", [](json& c) { server(c)["users"][0]["level"] = 0; },
       R"(unexpected key "level" in )" + serverPath + ".users[0]"},
      {"other encryption", [](json& c) { server(c)["users"][0]["encryption"] = "aes-128-gcm"; },
       serverPath + R"(.users[0].encryption must be "none")"},
      {"port 0", [](json& c) { server(c)["port"] = 0; }, portRange},
      {"port 65536", [](json& c) { server(c)["port"] = 65536; }, portRange},
      {"negative port", [](json& c) { server(c)["port"] = -443; }, portRange},
      {"port as text", [](json& c) { server(c)["port"] = "443"; }, portRange},
      {"port as fraction", [](json& c) { server(c)["port"] = 443.5; }, portRange},
      {"address as number", [](json& c) { server(c)["address"] = 1; },
       serverPath + ".address must be a string"},
      {"address null", [](json& c) { server(c)["address"] = nullptr; },
       serverPath + ".address must be a string"},
      {"no address", [](json& c) { server(c).erase("address"); }, "missing " + serverPath + ".address"},
      {"line feed in server name", [](json& c) { reality(c)["serverName"] = "a\nb"; },
       "outbounds[0].streamSettings.realitySettings.serverName must not hold control characters"},
      {"NUL in user id", [](json& c) { server(c)["users"][0]["id"] = std::string("a\0b", 3); },
       serverPath + ".users[0].id must not hold control characters"},
      {"huge public key", [](json& c) { reality(c)["publicKey"] = std::string(1025, 'k'); },
       "outbounds[0].streamSettings.realitySettings.publicKey must be at most 1024 bytes"},
      {"tls instead of reality", [](json& c) { c["outbounds"][0]["streamSettings"]["security"] = "tls"; },
       R"(outbounds[0].streamSettings.security must be "reality")"},
      {"websocket", [](json& c) { c["outbounds"][0]["streamSettings"]["network"] = "ws"; },
       R"(outbounds[0].streamSettings.network must be "tcp")"},
      {"socket mark",
       [](json& c) {
         c["outbounds"][0]["streamSettings"]["sockopt"] = {{"mark", 255}};
       },
       R"(unexpected key "sockopt" in outbounds[0].streamSettings)"},
      {"reality spider", [](json& c) { reality(c)["spiderX"] = "/"; },
       R"(unexpected key "spiderX" in outbounds[0].streamSettings.realitySettings)"},
      {"long key is cut", [](json& c) { c[std::string(100, 'k')] = 1; },
       "unexpected key \"" + std::string(64, 'k') + "\"..."},
      {"null", [](json& c) { c = nullptr; }, "the configuration must be an object"},
  };
}

// Configurations of the app's shape with unusual but harmless profile texts.
inline std::vector<Case> acceptedCases() {
  return {
      {"as built", [](json&) {}, ""},
      {"empty free texts",
       [](json& c) {
         server(c)["users"][0]["flow"] = "";
         reality(c)["serverName"] = "";
         reality(c)["shortId"] = "";
         reality(c)["fingerprint"] = "";
       },
       ""},
      {"IPv6 server", [](json& c) { server(c)["address"] = "[2001:db8::1]"; }, ""},
      {"lowest port", [](json& c) { server(c)["port"] = 1; }, ""},
      {"highest port", [](json& c) { server(c)["port"] = 65535; }, ""},
      {"non-ASCII name", [](json& c) { reality(c)["serverName"] = "東京.example"; }, ""},
      {"longest text", [](json& c) { server(c)["users"][0]["id"] = std::string(1024, 'u'); }, ""},
  };
}

}  // namespace config_cases
