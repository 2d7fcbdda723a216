#pragma once

// Sends the daemon's log in a test program to a file of its own for as long as it lives.

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "log.h"

namespace ostrivel {

class LogCapture {
 public:
  LogCapture() {
    char path[] = "/tmp/ostrivel-log-XXXXXX";
    fd_ = ::mkstemp(path);
    path_ = path;
    log::setOutput(fd_);
  }
  ~LogCapture() {
    log::setOutput(STDERR_FILENO);
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Read through the descriptor already open, so that it works when the process has no descriptor to
  // spare.
  std::string text() const {
    std::string out;
    char buf[65536];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
      at += n;
    }
  }
  size_t count(const std::string& part) const {
    const std::string all = text();
    size_t n = 0;
    for (auto at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
    return n;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace ostrivel
