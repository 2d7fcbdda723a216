// Splitting a stream into request lines: line ends, the final unended line and the length limit.
#include "line_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace ostrivel {
namespace {

// Feeds `chunks` one write at a time into a socket pair, closes the writing side, and collects what
// the reader returns.
std::vector<std::string> readAll(const std::vector<std::string>& chunks) {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::thread writer([&] {
    for (const auto& c : chunks) {
      size_t done = 0;
      while (done < c.size()) {
        const ssize_t n = ::send(fds[1], c.data() + done, c.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;  // the reader gave up
        done += static_cast<size_t>(n);
      }
    }
    ::shutdown(fds[1], SHUT_WR);
  });
  LineReader reader(fds[0]);
  std::vector<std::string> lines;
  for (std::string_view line; reader.next(line);) lines.emplace_back(line);
  ::close(fds[0]);
  writer.join();
  ::close(fds[1]);
  return lines;
}

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
};

TEST(LineReader, SplitsAtLineFeedsDroppingOneCarriageReturn) {
  const std::vector<Case> table = {
      {"plain", {"a\nb\n"}, {"a", "b"}},
      {"crlf", {"a\r\nb\r\n"}, {"a", "b"}},
      {"only one cr dropped", {"a\r\r\n"}, {"a\r"}},
      {"lone cr is content", {"a\rb\n"}, {"a\rb"}},
      {"empty lines are lines", {"\n\r\n\n"}, {"", "", ""}},
      {"final line without line feed", {"a\nlast"}, {"a", "last"}},
      {"final line ending in cr", {"last\r"}, {"last"}},
      {"split anywhere", {"ab", "c\r", "\nd", "", "e\n"}, {"abc", "de"}},
      {"nothing", {}, {}},
      {"blanks are content", {"   \n"}, {"   "}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAll(c.chunks), c.lines);
  }
}

TEST(LineReader, AcceptsTheLongestLineAndStopsAtOneByteMore) {
  const size_t longest = LineReader::kMaxLine - 1;  // plus its line feed fills the buffer
  const std::string big(longest, 'x');
  EXPECT_EQ(readAll({"a\n", big + "\n", "b\n"}), (std::vector<std::string>{"a", big, "b"}));
  // Arriving in pieces, after earlier lines have moved the start of the buffer.
  EXPECT_EQ(readAll({"a\nb\n", big.substr(0, 1000), big.substr(1000) + "\nc"}),
            (std::vector<std::string>{"a", "b", big, "c"}));

  // One byte more before the line feed (a carriage return counts): the reader stops there, lines
  // before it are still returned, nothing after it is.
  EXPECT_EQ(readAll({"a\n", big + "x\n", "b\n"}), std::vector<std::string>{"a"});
  EXPECT_EQ(readAll({big + "\r\n", "b\n"}), std::vector<std::string>{});
  EXPECT_EQ(readAll({big + "x"}), std::vector<std::string>{});
  EXPECT_EQ(readAll({big}), std::vector<std::string>{big});
}

}  // namespace
}  // namespace ostrivel
