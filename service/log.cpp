#include "log.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace ostrivel::log {
namespace {

struct Sink {
  std::mutex mu;
  int fd = STDERR_FILENO;
  bool sourcePrefix = false;
};

// Never destroyed: tasks that outlive main may still log while the process exits.
Sink& sink() {
  static Sink* s = new Sink;
  return *s;
}

std::string_view baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An entry is one line: a line break inside a message (a client's text, say) is written escaped.
void appendOneLine(std::string& out, std::string_view message) {
  for (const char c : message) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string clip(std::string_view text) {
  if (text.size() <= kMaxClientText) return std::string(text);
  size_t cut = kMaxClientText;
  // Back to the start of a UTF-8 sequence (at most three continuation bytes, 10xxxxxx, end one).
  for (int i = 0; i < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i) --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

void setOutput(int fd) {
  std::lock_guard lock(sink().mu);
  sink().fd = fd;
}

void enableSourcePrefix() {
  std::lock_guard lock(sink().mu);
  sink().sourcePrefix = true;
}

void closeOutput() {
  std::lock_guard lock(sink().mu);
  if (sink().fd != STDERR_FILENO && sink().fd >= 0) {
    ::close(sink().fd);
  }
  sink().fd = -1;
}

void write(const char* sourceFile, int line, std::string_view message) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

  std::lock_guard lock(sink().mu);
  if (sink().fd < 0) return;
  std::string entry = stamp;
  if (sink().sourcePrefix) {
    entry += baseName(sourceFile);
    entry += ':';
    entry += std::to_string(line);
    entry += ": ";
  }
  appendOneLine(entry, message);
  entry += '\n';
  std::string_view rest = entry;
  while (!rest.empty()) {
    const ssize_t n = ::write(sink().fd, rest.data(), rest.size());
    if (n < 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace ostrivel::log
