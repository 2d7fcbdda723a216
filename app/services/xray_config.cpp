/*
 * Builds the Xray client configuration from the inside out. The user goes inside the server entry,
 * and the server goes inside the VLESS proxy outbound. A freedom outbound and a loopback SOCKS
 * inbound are added beside it. No routing section is written, so Xray sends all inbound traffic to
 * the first outbound, the proxy.
 */
#include "services/xray_config.h"

using nlohmann::ordered_json;

nlohmann::ordered_json buildXrayConfig(const VlessProfile& profile) {
  const ordered_json user = {
      {"id", profile.uuid().toStdString()},
      {"encryption", "none"},
      {"flow", profile.flow().toStdString()},
  };
  const ordered_json server = {
      {"address", profile.serverAddress().toStdString()},
      {"port", profile.port()},
      {"users", ordered_json::array({user})},
  };
  const ordered_json proxy = {
      {"protocol", "vless"},
      {"settings", {{"vnext", ordered_json::array({server})}}},
      {"streamSettings",
       {
           {"network", "tcp"},
           {"security", "reality"},
           {"realitySettings",
            {
                {"serverName", profile.sni().toStdString()},
                {"fingerprint", profile.fingerprint().toStdString()},
                {"publicKey", profile.publicKey().toStdString()},
                {"shortId", profile.shortId().toStdString()},
            }},
       }},
      {"tag", "proxy"},
  };
  const ordered_json direct = {{"protocol", "freedom"}, {"tag", "direct"}};
  // Listens only on loopback, with UDP on; sniffing reads HTTP and TLS hostnames and overrides the
  // destination with them.
  const ordered_json socks = {
      {"listen", "127.0.0.1"},
      {"port", kXraySocksPort},
      {"protocol", "socks"},
      {"settings", {{"udp", true}}},
      {"sniffing", {{"enabled", true}, {"destOverride", ordered_json::array({"http", "tls"})}}},
  };
  return {
      {"log", {{"loglevel", "warning"}}},
      {"inbounds", ordered_json::array({socks})},
      {"outbounds", ordered_json::array({proxy, direct})},
  };
}
