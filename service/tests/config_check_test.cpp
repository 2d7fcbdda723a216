// The daemon's check that a configuration has exactly the shape the app builds.
#include "config_check.h"

#include <gtest/gtest.h>

#include <cctype>

#include "config_cases.h"

namespace ostrivel {
namespace {

using config_cases::Case;

class ConfigCheck : public testing::TestWithParam<Case> {};

TEST_P(ConfigCheck, SaysWhatIsWrong) {
  nlohmann::json config = config_cases::appShapedConfig();
  GetParam().change(config);
  const Status err = checkConfig(config);
  if (GetParam().error.empty()) {
    EXPECT_EQ(err, std::nullopt) << err->text();
  } else {
    ASSERT_TRUE(err) << config.dump();
    EXPECT_EQ(err->text(), GetParam().error);
  }
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Hostile, ConfigCheck, testing::ValuesIn(config_cases::hostileCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Accepted, ConfigCheck, testing::ValuesIn(config_cases::acceptedCases()), caseName);

TEST(ConfigCheckRoot, IsAnObject) {
  for (const auto& config : {nlohmann::json::array(), nlohmann::json("config"), nlohmann::json(7)}) {
    const Status err = checkConfig(config);
    ASSERT_TRUE(err) << config.dump();
    EXPECT_EQ(err->text(), "the configuration must be an object");
  }
}

}  // namespace
}  // namespace ostrivel
