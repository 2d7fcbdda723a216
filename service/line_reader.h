#pragma once

#include <cstddef>
#include <string_view>

#include "memory_budget.h"

namespace ostrivel {

// Memory mapped straight from the system and given back to it when dropped, so that what a flood of
// long lines took is free again at once, not kept by the allocator; pages are touched only as bytes
// arrive.
class MappedBuffer {
 public:
  MappedBuffer() = default;
  ~MappedBuffer() { reset(); }
  MappedBuffer(const MappedBuffer&) = delete;
  MappedBuffer& operator=(const MappedBuffer&) = delete;

  char* data() const { return data_; }
  size_t size() const { return size_; }
  // Makes the buffer `size` bytes long, keeping its first `keep` bytes; false (and the buffer as it
  // was) when the system has no memory.
  bool resize(size_t size, size_t keep);
  void reset();

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// Splits what arrives on a stream socket into lines.
class LineReader {
 public:
  // The longest line, its line feed included; the buffer never grows beyond it.
  static constexpr size_t kMaxLine = 1'048'576;

  // What a buffer holds without drawing on the budget: every ordinary request fits.
  static constexpr size_t kAllowance = 65'536;

  // A buffer beyond kAllowance bytes is taken from `budget`, when there is one.
  explicit LineReader(int fd, MemoryBudget* budget = nullptr) : fd_(fd), share_(budget, kAllowance) {}

  // The next line, without its line feed and without one carriage return before it, as a view into
  // the reader's buffer that holds until the next call. A final line that the peer did not end is
  // still returned. False at the end of the stream, on a read error, when kMaxLine bytes arrived
  // without a line feed, and when the budget could not cover a longer line.
  bool next(std::string_view& line);

  // Whether the last next() failed because the budget could not cover the line.
  bool outOfMemory() const { return outOfMemory_; }

 private:
  int fd_;
  BudgetShare share_;
  bool outOfMemory_ = false;
  MappedBuffer buf_;
  size_t start_ = 0;    // first byte not yet returned
  size_t scanned_ = 0;  // bytes from start_ known to hold no line feed
  size_t end_ = 0;      // end of the bytes read
  bool eof_ = false;
};

}  // namespace ostrivel
