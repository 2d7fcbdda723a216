#include "services/xray_config.h"

#include <gtest/gtest.h>

namespace {

// The request line carries the configuration compact and in this key order.
TEST(XrayConfig, ExactCompactText) {
  // The label is streamed into the failure message, so a mismatch names its case.
  const struct {
    const char* label;
    VlessProfile profile;
    std::string expected;
  } cases[] = {
      {"Reality profile",
       VlessProfile("JP", "d342d11e-d424-4583-b36e-524ab1f0afa4", "203.0.113.10", 443,
                    "Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw", "6ba85179e30d4fc2", "www.microsoft.com",
                    "chrome", "xtls-rprx-vision", "reality", "tcp"),
       R"({"log":{"loglevel":"warning"},)"
       R"("inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"socks","settings":{"udp":true},)"
       R"("sniffing":{"enabled":true,"destOverride":["http","tls"]}}],)"
       R"("outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"203.0.113.10","port":443,)"
       R"("users":[{"id":"d342d11e-d424-4583-b36e-524ab1f0afa4","encryption":"none","flow":"xtls-rprx-vision"}]}]},)"
       R"("streamSettings":{"network":"tcp","security":"reality","realitySettings":{"serverName":"www.microsoft.com",)"
       R"("fingerprint":"chrome","publicKey":"Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw","shortId":"6ba85179e30d4fc2"}},)"
       R"("tag":"proxy"},{"protocol":"freedom","tag":"direct"}]})"},
      // The link's security and type never reach the configuration; empty fields keep their keys;
      // a host name stays a host name; text is copied untouched.
      {"TLS over WebSocket link, empty sni and short id",
       VlessProfile("n", " u\"1 ", "vpn.example.net", 70000, "k", "", "", "firefox", "", "tls", "ws"),
       R"({"log":{"loglevel":"warning"},)"
       R"("inbounds":[{"listen":"127.0.0.1","port":10808,"protocol":"socks","settings":{"udp":true},)"
       R"("sniffing":{"enabled":true,"destOverride":["http","tls"]}}],)"
       R"("outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"vpn.example.net","port":70000,)"
       R"("users":[{"id":" u\"1 ","encryption":"none","flow":""}]}]},)"
       R"("streamSettings":{"network":"tcp","security":"reality","realitySettings":{"serverName":"",)"
       R"("fingerprint":"firefox","publicKey":"k","shortId":""}},)"
       R"("tag":"proxy"},{"protocol":"freedom","tag":"direct"}]})"},
  };
  // The second case shows what the expected text holds: security "tls" and type "ws" still give
  // network "tcp" and security "reality". Port 70000 is written as given, the quote inside the id
  // appears only in its JSON-escaped form, and empty sni, short id and flow keep their keys with
  // empty strings.
  for (const auto& c : cases) EXPECT_EQ(buildXrayConfig(c.profile).dump(), c.expected) << c.label;
}

}  // namespace
