// What the daemon sends is outside data to the app: bytes in any chunks, lines of any length and
// nesting, texts of any type and content. Beyond not crashing and staying within its bounds, what
// the app takes from a line must have the shape it relies on, and log text must be inert.

#include <cstdint>
#include <cstdlib>

#include "services/daemon_message.h"
#include "services/json_bounds.h"
#include "services/log_text.h"
#include "services/utf8_line_reader.h"

namespace {

bool inert(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0x061C || u == 0x200E ||
        u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) {
      return false;
    }
  }
  return true;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Everything the client and the VPN service take from one line.
void use(const QString& line) {
  const DaemonMessage message = readDaemonLine(line);
  switch (message.kind) {
    case DaemonMessage::Kind::Empty:
      check(line.isEmpty());
      return;
    case DaemonMessage::Kind::Unusable:
      check(!message.problem.isEmpty() && inert(inertText(message.problem)));
      return;
    case DaemonMessage::Kind::Response:
      check(message.object.is_object() && jsonBoundsProblem(line.toStdString()).isEmpty());
      if (message.id) check(message.object.at("id") == *message.id);
      check(!connectError(message.object).isEmpty());
      check(inert(inertText(connectError(message.object))));
      return;
    case DaemonMessage::Kind::Event:
      check(message.object.is_object());
      for (const char* key : {"vpn_state", "reason"}) {
        if (const auto text = daemonText(message.object, key)) check(inert(inertText(*text)));
      }
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

  // The stream as it arrives: in chunks whose sizes the first byte picks, through a reader whose
  // line limit the inputs can pass.
  constexpr qsizetype kLimit = 512;
  Utf8LineReader reader(kLimit);
  const qsizetype step = size > 0 ? 1 + data[0] % 17 : 1;
  bool failed = false;
  for (qsizetype at = 0; at < bytes.size() && !failed; at += step) {
    const auto lines = reader.feed(bytes.sliced(at, std::min(step, bytes.size() - at)));
    if (!lines) {
      failed = true;
      break;
    }
    for (const QString& line : *lines) {
      check(line.toUtf8().size() <= kLimit);
      use(line);
    }
  }
  if (!failed) {
    if (const auto last = reader.finish()) use(*last);
  }

  // The whole input as one line, for lines longer than the reader above takes.
  use(QString::fromUtf8(bytes));
  return 0;
}
