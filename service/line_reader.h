#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ostrivel {

// Splits what arrives on a stream socket into lines.
class LineReader {
 public:
  // The longest line, its line feed included; the buffer never grows beyond it.
  static constexpr size_t kMaxLine = 1'048'576;

  explicit LineReader(int fd) : fd_(fd) {}

  // The next line, without its line feed and without one carriage return before it. A final line that
  // the peer did not end is still returned. False at the end of the stream, on a read error, and when
  // kMaxLine bytes arrived without a line feed.
  bool next(std::string& line);

 private:
  int fd_;
  std::vector<char> buf_;
  size_t start_ = 0;    // first byte not yet returned
  size_t scanned_ = 0;  // bytes from start_ known to hold no line feed
  size_t end_ = 0;      // end of the bytes read
  bool eof_ = false;
};

}  // namespace ostrivel
