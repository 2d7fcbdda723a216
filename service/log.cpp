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

// The code point of the UTF-8 sequence at the start of `text` and its length; length 0 when the
// bytes there are no valid sequence (a stray or missing continuation byte, an overlong form, a
// surrogate, a value beyond U+10FFFF).
struct Decoded {
  char32_t codePoint;
  size_t length;
};

Decoded decodeUtf8(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  char32_t cp;
  char32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, smallest = 0x10000;
  } else {
    return {0, 0};
  }
  if (text.size() < length) return {0, 0};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, length};
}

bool isControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string inert(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escape[8];
  while (!text.empty()) {
    const Decoded d = decodeUtf8(text);
    if (d.length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[0]));
      out += escape;
      text.remove_prefix(1);
      continue;
    }
    if (d.codePoint == '\n') {
      out += "\\n";
    } else if (d.codePoint == '\r') {
      out += "\\r";
    } else if (isControl(d.codePoint)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(d.codePoint));
      out += escape;
    } else {
      out.append(text.substr(0, d.length));
    }
    text.remove_prefix(d.length);
  }
  return out;
}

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
  entry += inert(message);
  entry += '\n';
  std::string_view rest = entry;
  while (!rest.empty()) {
    const ssize_t n = ::write(sink().fd, rest.data(), rest.size());
    if (n < 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace ostrivel::log
