#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "memory_budget.h"

namespace ostrivel {

// Splits what arrives on a stream socket into lines.
class LineReader {
 public:
  // The longest line, its line feed included; the buffer never grows beyond it.
  static constexpr size_t kMaxLine = 1'048'576;

  // What a buffer holds without drawing on the budget: every ordinary request fits.
  static constexpr size_t kAllowance = 65'536;

  // A buffer beyond kAllowance bytes is taken from `budget`, when there is one.
  explicit LineReader(int fd, MemoryBudget* budget = nullptr) : fd_(fd), share_(budget, kAllowance) {}

  // The next line, without its line feed and without one carriage return before it. A final line that
  // the peer did not end is still returned. False at the end of the stream, on a read error, when
  // kMaxLine bytes arrived without a line feed, and when the budget could not cover a longer line.
  bool next(std::string& line);

  // Whether the last next() failed because the budget could not cover the line.
  bool outOfMemory() const { return outOfMemory_; }

 private:
  int fd_;
  BudgetShare share_;
  bool outOfMemory_ = false;
  std::vector<char> buf_;
  size_t start_ = 0;    // first byte not yet returned
  size_t scanned_ = 0;  // bytes from start_ known to hold no line feed
  size_t end_ = 0;      // end of the bytes read
  bool eof_ = false;
};

}  // namespace ostrivel
