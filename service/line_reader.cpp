#include "line_reader.h"

#include <sys/mman.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ostrivel {
namespace {

// Small to begin with: a thousand idle clients should not hold a megabyte each.
constexpr size_t kInitialBuffer = 4096;

std::string_view lineOf(const char* begin, const char* end) {
  if (end > begin && end[-1] == '\r') --end;
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

}  // namespace

bool MappedBuffer::resize(size_t size, size_t keep) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANON, -1, 0);
  if (p == MAP_FAILED) return false;
  if (keep > 0) std::memcpy(p, data_, keep);
  reset();
  data_ = static_cast<char*>(p);
  size_ = size;
  return true;
}

void MappedBuffer::reset() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

bool LineReader::next(std::string_view& line) {
  while (true) {
    const char* base = buf_.data();
    const size_t unscanned = end_ - start_ - scanned_;
    if (const void* nl = unscanned == 0 ? nullptr : std::memchr(base + start_ + scanned_, '\n', unscanned)) {
      const char* at = static_cast<const char*>(nl);
      line = lineOf(base + start_, at);
      start_ = static_cast<size_t>(at - base) + 1;
      scanned_ = 0;
      return true;
    }
    scanned_ = end_ - start_;
    if (eof_) {
      if (start_ == end_) return false;
      line = lineOf(base + start_, base + end_);
      start_ = end_;
      scanned_ = 0;
      return true;
    }
    if (end_ - start_ >= kMaxLine) return false;

    if (start_ == end_ && buf_.size() > kAllowance) {
      // A long line has gone: its memory goes back, so that an idle client holds no more than any other.
      buf_.reset();
      start_ = end_ = scanned_ = 0;
      share_.resize(0);
    }
    if (end_ == buf_.size()) {
      if (start_ > 0) {
        std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
      } else {
        const size_t grown = std::min(kMaxLine, std::max(kInitialBuffer, buf_.size() * 2));
        if (!share_.resize(grown)) {
          outOfMemory_ = true;
          return false;
        }
        if (!buf_.resize(grown, end_)) {
          share_.resize(buf_.size());
          outOfMemory_ = true;
          return false;
        }
      }
    }
    const ssize_t n = ::recv(fd_, buf_.data() + end_, buf_.size() - end_, 0);
    if (n > 0) {
      end_ += static_cast<size_t>(n);
    } else if (n == 0) {
      eof_ = true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

}  // namespace ostrivel
