// How a log entry quotes a client's text.
#include "log.h"

#include <gtest/gtest.h>

namespace ostrivel {
namespace {

struct ClipCase {
  std::string text;
  std::string quoted;
};

TEST(LogClip, KeepsShortTextAndCutsLongTextNotingItsLength) {
  const std::string limit(log::kMaxClientText, 'a');
  const std::string euro = "\xe2\x82\xac";  // three bytes
  const std::vector<ClipCase> table = {
      {"", ""},
      {"203.0.113.7", "203.0.113.7"},
      {limit, limit},
      {limit + "b", limit + "... (65 bytes)"},
      {std::string(1'048'576, 'x'), std::string(log::kMaxClientText, 'x') + "... (1048576 bytes)"},
      // A sequence that would be cut in two goes whole to the part left out.
      {std::string(log::kMaxClientText - 1, 'a') + euro, std::string(log::kMaxClientText - 1, 'a') + "... (66 bytes)"},
      {std::string(log::kMaxClientText - 3, 'a') + euro + "b",
       std::string(log::kMaxClientText - 3, 'a') + euro + "... (65 bytes)"},
      // Not UTF-8: cut at most three bytes early.
      {std::string(100, '\x80'), std::string(log::kMaxClientText - 3, '\x80') + "... (100 bytes)"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(log::clip(c.text), c.quoted);
  }
}

}  // namespace
}  // namespace ostrivel
