// Every configuration the app's own builder makes from a share link passes the daemon's check, so
// refusing other shapes never refuses our app.
#include <gtest/gtest.h>

#include <QString>

#include "config_check.h"
#include "models/vless_profile.h"
#include "services/xray_config.h"

namespace ostrivel {
namespace {

class BuiltConfig : public testing::TestWithParam<const char*> {};

TEST_P(BuiltConfig, PassesTheDaemonsCheck) {
  const auto profile = VlessProfile::fromVlessUri(QString::fromUtf8(GetParam()));
  ASSERT_TRUE(profile && profile->isValid());
  // As the daemon gets it: the request line's compact text, decoded again.
  const auto config = nlohmann::json::parse(buildXrayConfig(*profile).dump());
  const Status err = checkConfig(config);
  EXPECT_EQ(err, std::nullopt) << err->text() << "\n" << config.dump();
}

INSTANTIATE_TEST_SUITE_P(
    ShareLinks, BuiltConfig,
    testing::Values(
        "vless://d342d11e-d424-4583-b36e-524ab1f0afa4@203.0.113.10:443?encryption=none&flow=xtls-rprx-vision"
        "&security=reality&sni=www.microsoft.com&fp=chrome&pbk=Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw"
        "&sid=6ba85179e30d4fc2&type=tcp&headerType=none#JP-Tokyo%20%F0%9F%87%AF%F0%9F%87%B5",
        "vless://0b8f6a8e-6d2e-4a8b-9c51-2f1e3d4c5b6a@vpn.example.net:8443?security=reality&encryption=none"
        "&pbk=sE3tPq9Ymk0xZ1nVbA7cDf4gHj2Kl5Mn8Op6Qr3St0U&fp=firefox&type=tcp&flow=xtls-rprx-vision"
        "&sni=dl.google.com&sid=0123abcd#%E4%B8%8A%E6%B5%B7-01",
        "vless://7f0c2a9e-1b3d-4e5f-8a6b-9c0d1e2f3a4b@[2001:db8:85a3::8a2e:370:7334]:2053?type=tcp"
        "&security=reality&pbk=Ab-_0123456789xyz&fp=safari&sni=www.apple.com&sid=&spx=%2F#v6",
        "vless://b831381d-6324-4d53-ad4f-8cda48b30811@192.0.2.10:443?pbk=key&sni=a.example#A",
        // Whatever the link says of its transport, the builder asks for Reality over TCP.
        "vless://5c1f0e3a-9a1b-4c2d-8e7f-6a5b4c3d2e1f@cdn.example.org:2096?security=tls&type=ws&path=%2Fws"
        "&host=cdn.example.org&pbk=cGsWm0rYpQ3vT8nX2bL6hJ9dF1kA4sE7uI0oZ5yC3xV&fp=edge#ws",
        "vless://a3b2c1d0-1111-4222-8333-944455556666@edge.example.com:65535?security=reality&flow="
        "&fp=randomized&pbk=Q1w2E3r4T5y6U7i8O9p0A1s2D3f4G5h6J7k8L9z0X1c&sid=ff&sni=",
        "vless://e0e0e0e0-aaaa-4bbb-8ccc-dddddddddddd@xn--r8jz45g.example:1?pbk=%2Bkey%2F%3D&sni=%E6%9D%B1.jp"
        "&sid=00&flow=xtls-rprx-vision-udp443#%E6%9D%B1%E4%BA%AC"));

}  // namespace
}  // namespace ostrivel
