// How a log entry quotes a client's text, and that no text it quotes can act on whoever reads the log.
#include "log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"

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
      {std::string(log::kMaxClientText - 1, 'a') + euro,
       std::string(log::kMaxClientText - 1, 'a') + "... (66 bytes)"},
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

struct InertCase {
  std::string text;
  std::string written;
};

TEST(LogInert, EscapesControlsSeparatorsAndDirectionMarksAndKeepsOtherText) {
  const std::vector<InertCase> table = {
      {"plain 203.0.113.7 <&> \"q\" \\", "plain 203.0.113.7 <&> \"q\" \\"},
      {"a\nb\rc", "a\\nb\\rc"},
      {std::string("nul\0!", 5), "nul\\u0000!"},
      {"\x1b[31mred\x1b[0m\x07", "\\u001b[31mred\\u001b[0m\\u0007"},
      {"tab\there\x1f", "tab\\u0009here\\u001f"},
      {"del\x7f", "del\\u007f"},
      // C1: U+0080, U+009B (CSI), U+009F; U+00A0 is the first character after them.
      {"\xc2\x80\xc2\x9b\xc2\x9f\xc2\xa0", "\\u0080\\u009b\\u009f\xc2\xa0"},
      // Line and paragraph separators; U+2027 before them is ordinary.
      {"\xe2\x80\xa7\xe2\x80\xa8\xe2\x80\xa9", "\xe2\x80\xa7\\u2028\\u2029"},
      // Text direction: U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069.
      {"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "\\u061c\\u200e\\u200f"},
      {"\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9", "\\u202a\\u202e\\u2066\\u2069"},
      {"\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
       "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
      {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      // Bytes of no valid sequence: a lone C1 byte, a cut sequence, an overlong NUL, a surrogate.
      {"\x9b"
       "2J",
       "\\x9b"
       "2J"},
      {"\xe2\x80", "\\xe2\\x80"},
      {"\xc0\x80", "\\xc0\\x80"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(log::inert(c.text), c.written);
  }
}

TEST(LogInert, EveryEntryIsWrittenInert) {
  LogCapture capture;
  OST_LOG("[Server] Connect request: server_ip=" + log::clip("\x1b]0;owned\x07\xe2\x80\xae") + " gateway=");
  EXPECT_NE(capture.text().find("server_ip=\\u001b]0;owned\\u0007\\u202e gateway=\n"), std::string::npos)
      << capture.text();
}

}  // namespace
}  // namespace ostrivel
