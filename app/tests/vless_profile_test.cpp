#include "models/vless_profile.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_printers.h"

namespace {

// A profile described field by field, starting from what a link gives when it leaves a field out.
struct Fields {
  QString name = QStringLiteral("Imported");
  QString uuid = QStringLiteral("u");
  QString serverAddress = QStringLiteral("h");
  qint64 port = 443;
  QString publicKey;
  QString shortId;
  QString sni;
  QString fingerprint = QStringLiteral("chrome");
  QString flow = QStringLiteral("xtls-rprx-vision");
  QString security = QStringLiteral("reality");
  QString type = QStringLiteral("tcp");

  VlessProfile make() const {
    return VlessProfile(name, uuid, serverAddress, port, publicKey, shortId, sni, fingerprint, flow, security,
                        type);
  }
};

// What fromJson gives for keys that are absent or null.
Fields storedDefaults() { return Fields{.name = "", .uuid = "", .serverAddress = ""}; }

struct LinkCase {
  const char* label;
  QString link;
  std::optional<VlessProfile> expected;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class VlessLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(VlessLinkTest, ParsesAndRestoresUnchanged) {
  const LinkCase& c = GetParam();
  const auto profile = VlessProfile::fromVlessUri(c.link);
  EXPECT_EQ(profile, c.expected) << c.link.toStdString();
  if (profile) {
    EXPECT_EQ(VlessProfile::fromJson(profile->toJson()), profile) << profile->toJson().toStdString();
  }
}

const QString kLoneSurrogate = QString(QChar(0xD800));

INSTANTIATE_TEST_SUITE_P(Prefix, VlessLinkTest,
                         testing::Values(LinkCase{"plain", "vless://u@h:443", Fields{}.make()},
                                         LinkCase{"upper case", "VLESS://u@h:443", std::nullopt},
                                         LinkCase{"mixed case", "Vless://u@h:443", std::nullopt},
                                         LinkCase{"leading blank", " vless://u@h:443", std::nullopt},
                                         LinkCase{"other scheme", "vmess://u@h:443", std::nullopt},
                                         LinkCase{"one slash", "vless:/u@h:443", std::nullopt},
                                         LinkCase{"empty", "", std::nullopt},
                                         LinkCase{"prefix only", "vless://", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Fragment, VlessLinkTest,
    testing::Values(
        LinkCase{"ends in hash", "vless://u@h:443#", Fields{.name = ""}.make()},
        LinkCase{"blank and plus", "vless://u@h:443#My%20Home+1", Fields{.name = "My Home+1"}.make()},
        LinkCase{"escaped UTF-8", "vless://u@h:443#%E6%9D%B1%E4%BA%AC", Fields{.name = "東京"}.make()},
        LinkCase{"raw non-ASCII", "vless://u@h:443#東京", Fields{.name = "東京"}.make()},
        LinkCase{"byte order mark kept", "vless://u@h:443#%EF%BB%BFx",
                 Fields{.name = QChar(0xFEFF) + QString("x")}.make()},
        LinkCase{"NUL", "vless://u@h:443#a%00b", Fields{.name = QString("a") + QChar(0) + "b"}.make()},
        LinkCase{"last hash wins", "vless://u@h:443?sid=a#b#Home",
                 Fields{.name = "Home", .shortId = "a#b"}.make()},
        LinkCase{"query text after hash", "vless://u@h:443#x?sid=1", Fields{.name = "x?sid=1"}.make()},
        LinkCase{"lone %E3", "vless://u@h:443#%E3", std::nullopt},
        LinkCase{"not hex", "vless://u@h:443#%zz", std::nullopt},
        LinkCase{"percent at end", "vless://u@h:443#a%", std::nullopt},
        LinkCase{"one hex digit", "vless://u@h:443#a%4", std::nullopt},
        LinkCase{"overlong", "vless://u@h:443#%C0%AF", std::nullopt},
        LinkCase{"encoded surrogate", "vless://u@h:443#%ED%A0%80", std::nullopt},
        LinkCase{"stray continuation", "vless://u@h:443#%80", std::nullopt},
        LinkCase{"beyond U+10FFFF", "vless://u@h:443#%F4%90%80%80", std::nullopt},
        LinkCase{"lone surrogate", "vless://u@h:443#" + kLoneSurrogate, std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Authority, VlessLinkTest,
    testing::Values(LinkCase{"uuid cut at first @", "vless://a@b@h:443",
                             Fields{.uuid = "a", .serverAddress = "b@h"}.make()},
                    LinkCase{"IPv6 keeps brackets", "vless://u@[2001:db8::1]:443",
                             Fields{.serverAddress = "[2001:db8::1]"}.make()},
                    LinkCase{"IPv6 without port", "vless://u@[2001:db8::1]", std::nullopt},
                    LinkCase{"escapes not decoded", "vless://%41%zz@h%2E:443",
                             Fields{.uuid = "%41%zz", .serverAddress = "h%2E"}.make()},
                    LinkCase{"empty parts", "vless://@:443", Fields{.uuid = "", .serverAddress = ""}.make()},
                    LinkCase{"no @", "vless://h:443", std::nullopt},
                    LinkCase{"no colon", "vless://u@h", std::nullopt},
                    LinkCase{"slash after port", "vless://u@h:443/", std::nullopt},
                    LinkCase{"slash before query", "vless://u@h:443/?pbk=k", std::nullopt},
                    LinkCase{"@ only in query", "vless://h:443?a=u@h", std::nullopt},
                    LinkCase{"lone surrogate", "vless://u" + kLoneSurrogate + "@h:443", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Port, VlessLinkTest,
    testing::Values(LinkCase{"zero", "vless://u@h:0", Fields{.port = 0}.make()},
                    LinkCase{"negative", "vless://u@h:-1", Fields{.port = -1}.make()},
                    LinkCase{"above 65535", "vless://u@h:70000", Fields{.port = 70000}.make()},
                    LinkCase{"plus sign", "vless://u@h:+443", Fields{.port = 443}.make()},
                    LinkCase{"leading zeros", "vless://u@h:00443", Fields{.port = 443}.make()},
                    LinkCase{"largest", "vless://u@h:9223372036854775807", Fields{.port = INT64_MAX}.make()},
                    LinkCase{"smallest", "vless://u@h:-9223372036854775808",
                             Fields{.port = INT64_MIN}.make()},
                    LinkCase{"overflow", "vless://u@h:9223372036854775808", std::nullopt},
                    LinkCase{"negative overflow", "vless://u@h:-9223372036854775809", std::nullopt},
                    LinkCase{"far overflow", "vless://u@h:99999999999999999999999", std::nullopt},
                    LinkCase{"empty", "vless://u@h:", std::nullopt},
                    LinkCase{"sign only", "vless://u@h:-", std::nullopt},
                    LinkCase{"two signs", "vless://u@h:+-1", std::nullopt},
                    LinkCase{"hexadecimal", "vless://u@h:0x1bb", std::nullopt},
                    LinkCase{"leading blank", "vless://u@h: 443", std::nullopt},
                    LinkCase{"trailing blank", "vless://u@h:443 ", std::nullopt},
                    LinkCase{"digit separator", "vless://u@h:4_43", std::nullopt},
                    LinkCase{"fraction", "vless://u@h:443.0", std::nullopt},
                    LinkCase{"non-ASCII digits", "vless://u@h:٤٤٣", std::nullopt},
                    LinkCase{"full-width digits", "vless://u@h:４４３", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Query, VlessLinkTest,
    testing::Values(
        LinkCase{"empty query", "vless://u@h:443?", Fields{}.make()},
        LinkCase{"all seven keys", "vless://u@h:443?pbk=P&sid=S&sni=N&fp=F&flow=W&security=tls&type=ws",
                 Fields{.publicKey = "P",
                        .shortId = "S",
                        .sni = "N",
                        .fingerprint = "F",
                        .flow = "W",
                        .security = "tls",
                        .type = "ws"}
                     .make()},
        LinkCase{"empty values beat defaults", "vless://u@h:443?fp=&flow=&security=&type",
                 Fields{.fingerprint = "", .flow = "", .security = "", .type = ""}.make()},
        LinkCase{"plus is a blank", "vless://u@h:443?sni=a+b", Fields{.sni = "a b"}.make()},
        LinkCase{"escaped plus", "vless://u@h:443?sni=a%2Bb", Fields{.sni = "a+b"}.make()},
        LinkCase{"escapes decoded after splitting", "vless://u@h:443?sid=%26x%3Dy",
                 Fields{.shortId = "&x=y"}.make()},
        LinkCase{"value holds =", "vless://u@h:443?sid=a=b", Fields{.shortId = "a=b"}.make()},
        LinkCase{"escaped key", "vless://u@h:443?%70bk=k", Fields{.publicKey = "k"}.make()},
        LinkCase{"last duplicate wins", "vless://u@h:443?pbk=x&pbk=y", Fields{.publicKey = "y"}.make()},
        LinkCase{"later bare key empties", "vless://u@h:443?pbk=x&pbk", Fields{.publicKey = ""}.make()},
        LinkCase{"keys are case-sensitive", "vless://u@h:443?PBK=x&Fp=y", Fields{}.make()},
        LinkCase{"empty pieces and keyless pieces", "vless://u@h:443?&&=x&sid=1&",
                 Fields{.shortId = "1"}.make()},
        LinkCase{"bad escape in value", "vless://u@h:443?sni=%zz", std::nullopt},
        LinkCase{"bad escape in unknown key", "vless://u@h:443?%zz=1", std::nullopt},
        LinkCase{"bad escape in keyless piece", "vless://u@h:443?=%zz&pbk=k", std::nullopt},
        LinkCase{"cut-off UTF-8 in value", "vless://u@h:443?sni=%E3%81", std::nullopt},
        LinkCase{"percent at end", "vless://u@h:443?sni=a%", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    RealityLinks, VlessLinkTest,
    testing::Values(
        LinkCase{"full share link",
                 "vless://d342d11e-d424-4583-b36e-524ab1f0afa4@203.0.113.10:443?encryption=none"
                 "&flow=xtls-rprx-vision&security=reality&sni=www.microsoft.com&fp=chrome"
                 "&pbk=Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw&sid=6ba85179e30d4fc2&type=tcp"
                 "&headerType=none#JP-Tokyo%20%F0%9F%87%AF%F0%9F%87%B5",
                 VlessProfile("JP-Tokyo 🇯🇵", "d342d11e-d424-4583-b36e-524ab1f0afa4", "203.0.113.10", 443,
                              "Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw", "6ba85179e30d4fc2",
                              "www.microsoft.com", "chrome", "xtls-rprx-vision", "reality", "tcp")},
        LinkCase{"host name, other order",
                 "vless://0b8f6a8e-6d2e-4a8b-9c51-2f1e3d4c5b6a@vpn.example.net:8443?security=reality"
                 "&encryption=none&pbk=sE3tPq9Ymk0xZ1nVbA7cDf4gHj2Kl5Mn8Op6Qr3St0U&fp=firefox&type=tcp"
                 "&flow=xtls-rprx-vision&sni=dl.google.com&sid=0123abcd#%E4%B8%8A%E6%B5%B7-01",
                 VlessProfile("上海-01", "0b8f6a8e-6d2e-4a8b-9c51-2f1e3d4c5b6a", "vpn.example.net", 8443,
                              "sE3tPq9Ymk0xZ1nVbA7cDf4gHj2Kl5Mn8Op6Qr3St0U", "0123abcd", "dl.google.com",
                              "firefox", "xtls-rprx-vision", "reality", "tcp")},
        LinkCase{"IPv6 server, empty short id",
                 "vless://7f0c2a9e-1b3d-4e5f-8a6b-9c0d1e2f3a4b@[2001:db8:85a3::8a2e:370:7334]:2053?type=tcp"
                 "&security=reality&pbk=Ab-_0123456789xyz&fp=safari&sni=www.apple.com&sid=&spx=%2F#v6",
                 VlessProfile("v6", "7f0c2a9e-1b3d-4e5f-8a6b-9c0d1e2f3a4b", "[2001:db8:85a3::8a2e:370:7334]",
                              2053, "Ab-_0123456789xyz", "", "www.apple.com", "safari", "xtls-rprx-vision",
                              "reality", "tcp")},
        LinkCase{"minimal, unnamed",
                 "vless://c1a2b3d4-0000-4000-8000-000000000001@example.org:443?security=reality&pbk=abc"
                 "&sni=example.com",
                 VlessProfile("Imported", "c1a2b3d4-0000-4000-8000-000000000001", "example.org", 443, "abc",
                              "", "example.com", "chrome", "xtls-rprx-vision", "reality", "tcp")}));

TEST(VlessProfile, IsValidNeedsUuidAddressPositivePortAndPublicKey) {
  const Fields good{.publicKey = "k"};
  const struct {
    const char* label;
    Fields fields;
    bool valid;
  } cases[] = {
      {"complete", good, true},
      {"port 1", Fields{.port = 1, .publicKey = "k"}, true},
      {"port 70000", Fields{.port = 70000, .publicKey = "k"}, true},
      {"empty optional fields",
       Fields{.name = "", .publicKey = "k", .fingerprint = "", .flow = "", .security = "", .type = ""}, true},
      {"no uuid", Fields{.uuid = "", .publicKey = "k"}, false},
      {"no address", Fields{.serverAddress = "", .publicKey = "k"}, false},
      {"port 0", Fields{.port = 0, .publicKey = "k"}, false},
      {"port -1", Fields{.port = -1, .publicKey = "k"}, false},
      {"no public key", Fields{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fields.make().isValid(), c.valid) << c.label;
}

TEST(VlessProfile, ToJsonIsCompactWithKeysInFieldOrder) {
  const VlessProfile profile("Home \"1\"\n東京", "id", "h.example", 8443, "pk", "", "sni.example", "chrome",
                             "xtls-rprx-vision", "reality", "tcp");
  EXPECT_EQ(
      profile.toJson(),
      QString::fromUtf8(R"({"name":"Home \"1\"\n東京","uuid":"id","serverAddress":"h.example","port":8443,)"
                        R"("publicKey":"pk","shortId":"","sni":"sni.example","fingerprint":"chrome",)"
                        R"("flow":"xtls-rprx-vision","security":"reality","type":"tcp"})"));
}

struct JsonCase {
  const char* label;
  QString text;
  std::optional<VlessProfile> expected;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.label; }

class StoredFormTest : public testing::TestWithParam<JsonCase> {};

TEST_P(StoredFormTest, Restores) {
  EXPECT_EQ(VlessProfile::fromJson(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, StoredFormTest,
    testing::Values(
        JsonCase{"empty object", "{}", storedDefaults().make()},
        JsonCase{
            "all null",
            R"({"name":null,"uuid":null,"serverAddress":null,"port":null,"publicKey":null,"shortId":null,)"
            R"("sni":null,"fingerprint":null,"flow":null,"security":null,"type":null})",
            storedDefaults().make()},
        JsonCase{"no port", R"({"uuid":"u","serverAddress":"h","publicKey":"k"})",
                 Fields{.name = "", .publicKey = "k"}.make()},
        JsonCase{"no fingerprint, empty flow", R"({"port":1,"flow":""})",
                 Fields{.name = "", .uuid = "", .serverAddress = "", .port = 1, .flow = ""}.make()},
        JsonCase{"unknown keys ignored", R"({"port":2,"extra":[1,{"a":null}],"Port":"x"})",
                 Fields{.name = "", .uuid = "", .serverAddress = "", .port = 2}.make()},
        JsonCase{"blanks around", " \n{ \"port\" : 3 }\t",
                 Fields{.name = "", .uuid = "", .serverAddress = "", .port = 3}.make()},
        JsonCase{"duplicate key, last wins", R"({"port":1,"port":4})",
                 Fields{.name = "", .uuid = "", .serverAddress = "", .port = 4}.make()},
        JsonCase{
            "escapes", R"({"name":"\u6771\ud83c\uddef\n\u0000"})",
            Fields{.name = QString::fromUtf8("東\U0001F1EF\n") + QChar(0), .uuid = "", .serverAddress = ""}
                .make()}));

INSTANTIATE_TEST_SUITE_P(
    Port, StoredFormTest,
    testing::Values(JsonCase{"negative", R"({"port":-1})",
                             Fields{.name = "", .uuid = "", .serverAddress = "", .port = -1}.make()},
                    JsonCase{"largest", R"({"port":9223372036854775807})",
                             Fields{.name = "", .uuid = "", .serverAddress = "", .port = INT64_MAX}.make()},
                    JsonCase{"smallest", R"({"port":-9223372036854775808})",
                             Fields{.name = "", .uuid = "", .serverAddress = "", .port = INT64_MIN}.make()},
                    JsonCase{"above the signed range", R"({"port":9223372036854775808})", std::nullopt},
                    JsonCase{"string", R"({"port":"443"})", std::nullopt},
                    JsonCase{"fraction", R"({"port":443.5})", std::nullopt},
                    JsonCase{"whole float", R"({"port":443.0})", std::nullopt},
                    JsonCase{"exponent", R"({"port":1e2})", std::nullopt},
                    JsonCase{"bool", R"({"port":true})", std::nullopt},
                    JsonCase{"array", R"({"port":[443]})", std::nullopt},
                    JsonCase{"object", R"({"port":{}})", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    NotAnObject, StoredFormTest,
    testing::Values(JsonCase{"empty", "", std::nullopt}, JsonCase{"cut off", R"({"port":443)", std::nullopt},
                    JsonCase{"array", R"([{"port":443}])", std::nullopt},
                    JsonCase{"string", R"("{}")", std::nullopt}, JsonCase{"null", "null", std::nullopt},
                    JsonCase{"number", "443", std::nullopt}, JsonCase{"trailing text", "{} {}", std::nullopt},
                    JsonCase{"trailing comma", R"({"port":443,})", std::nullopt},
                    JsonCase{"comment", "/* c */{}", std::nullopt},
                    JsonCase{"single quotes", "{'port':443}", std::nullopt},
                    JsonCase{"escaped lone surrogate", R"({"name":"\ud800"})", std::nullopt},
                    JsonCase{"lone surrogate in the text", "{\"name\":\"" + kLoneSurrogate + "\"}",
                             std::nullopt}));

TEST(VlessProfile, FromJsonRejectsEachTextFieldOfAnotherType) {
  const char* textKeys[] = {"name", "uuid",        "serverAddress", "publicKey", "shortId",
                            "sni",  "fingerprint", "flow",          "security",  "type"};
  const char* wrongValues[] = {"1", "true", "[]", "{}", "[\"x\"]"};
  for (const char* key : textKeys) {
    for (const char* value : wrongValues) {
      const QString text = QStringLiteral(R"({"%1":%2})").arg(key, value);
      EXPECT_EQ(VlessProfile::fromJson(text), std::nullopt) << text.toStdString();
    }
  }
}

}  // namespace
