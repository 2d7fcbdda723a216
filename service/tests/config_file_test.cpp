// The configuration file as xray reads it: its text and its permissions.
#include "config_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace ostrivel {
namespace {

namespace fs = std::filesystem;

std::string encoded(const std::string& json) {
  std::string text;
  EXPECT_EQ(encodeConfig(nlohmann::json::parse(json), text), std::nullopt);
  return text;
}

struct TextCase {
  std::string json;
  std::string text;
};

TEST(EncodeConfig, SortsKeysIndentsAndWritesNoFinalLineFeed) {
  const std::vector<TextCase> table = {
      {"{}", "{}"},
      {"[]", "[]"},
      {"null", "null"},
      {R"({"b":1,"a":2,"B":3,"_":4,"aa":5})",
       "{\n  \"B\": 3,\n  \"_\": 4,\n  \"a\": 2,\n  \"aa\": 5,\n  \"b\": 1\n}"},
      {R"({"o":{"z":{},"y":[]},"a":[1,[2,[]],{"k":"v"}]})",
       "{\n"
       "  \"a\": [\n"
       "    1,\n"
       "    [\n"
       "      2,\n"
       "      []\n"
       "    ],\n"
       "    {\n"
       "      \"k\": \"v\"\n"
       "    }\n"
       "  ],\n"
       "  \"o\": {\n"
       "    \"y\": [],\n"
       "    \"z\": {}\n"
       "  }\n"
       "}"},
      {R"({"t":true,"f":false,"n":null})", "{\n  \"f\": false,\n  \"n\": null,\n  \"t\": true\n}"},
      // Bytes, not letters: "é" (C3 A9) sorts after "z".
      {"{\"\xc3\xa9\":1,\"z\":2}", "{\n  \"z\": 2,\n  \"\xc3\xa9\": 1\n}"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(encoded(c.json), c.text);
  }
}

TEST(EncodeConfig, WritesNumbersInShortestRoundTripForm) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"10808", "10808"},
      {"-3", "-3"},
      {"0", "0"},
      {"1.0", "1"},
      {"1e3", "1000"},
      {"1.5", "1.5"},
      {"0.1", "0.1"},
      {"-0.25", "-0.25"},
      {"1e20", "100000000000000000000"},
      {"1e21", "1e+21"},
      {"123456789e20", "1.23456789e+28"},
      {"0.000001", "0.000001"},
      {"1e-7", "1e-7"},
      {"2.5e-10", "2.5e-10"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
  };
  for (const auto& [json, text] : table) {
    SCOPED_TRACE(json);
    EXPECT_EQ(encoded("[" + json + "]"), "[\n  " + text + "\n]");
  }
}

TEST(EncodeConfig, EscapesStringsAndMarkup) {
  EXPECT_EQ(encoded(R"({"<k&>":"a<b>&c \"q\" \\ \n\t\u0001 \u00e9"})"),
            "{\n  \"\\u003ck\\u0026\\u003e\": \"a\\u003cb\\u003e\\u0026c \\\"q\\\" \\\\ \\n\\t\\u0001 "
            "\xc3\xa9\"\n}");
}

TEST(EncodeConfig, RefusesNestingThatWouldExhaustTheStack) {
  nlohmann::json deep = nlohmann::json::array();
  for (int i = 0; i < kMaxConfigDepth; ++i) deep = nlohmann::json::array({deep});
  std::string text;
  const Status err = encodeConfig(deep, text);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "nesting deeper than 1000 levels");

  nlohmann::json deepest = nlohmann::json::array();
  for (int i = 0; i < kMaxConfigDepth - 1; ++i) deepest = nlohmann::json::array({deepest});
  EXPECT_EQ(encodeConfig(deepest, text), std::nullopt);
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ostrivel-config-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  static unsigned mode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }

  fs::path dir_;
};

TEST_F(ConfigFileTest, CreatesThePrivateFile) {
  const fs::path file = dir_ / "vless-config.json";
  ASSERT_EQ(writeConfigFile(file, "{\n  \"a\": 1\n}"), std::nullopt);
  EXPECT_EQ(read(file), "{\n  \"a\": 1\n}");
  EXPECT_EQ(mode(file), 0600u);
}

TEST_F(ConfigFileTest, ReplacesAnOlderFileAndNarrowsItsPermissions) {
  const fs::path file = dir_ / "vless-config.json";
  std::ofstream(file) << "a much longer earlier content that must not survive";
  ::chmod(file.c_str(), 0666);
  ASSERT_EQ(writeConfigFile(file, "{}"), std::nullopt);
  EXPECT_EQ(read(file), "{}");
  EXPECT_EQ(mode(file), 0600u);
}

TEST_F(ConfigFileTest, ReportsWhatFailed) {
  const Status err = writeConfigFile(dir_ / "missing" / "vless-config.json", "{}");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(),
            "open " + (dir_ / "missing" / "vless-config.json").string() + ": No such file or directory");
  ASSERT_TRUE(err->cause());
  EXPECT_EQ(err->cause()->text(), "No such file or directory");
}

}  // namespace
}  // namespace ostrivel
