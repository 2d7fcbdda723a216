/*
 * Replaces Qt's message handler. Debug and info lines are kept in one list for the whole process,
 * while warnings and worse are printed to standard error at once.
 */
#include "core_log.h"

#include <cstdio>

namespace core_log {
namespace {

QStringList& kept() {
  static QStringList lines;
  return lines;
}

void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) {
    kept() << message;
    return;
  }
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

void capture() { qInstallMessageHandler(&handle); }

const QStringList& lines() { return kept(); }

QString lastAfter(const QString& prefix) {
  // Walks from the newest line to the oldest, so the latest match wins: prefix "[IPC] " on "[IPC]
  // Connect failed: x" gives "Connect failed: x".
  for (auto line = kept().crbegin(); line != kept().crend(); ++line) {
    if (line->startsWith(prefix)) return line->mid(prefix.size());
  }
  return {};
}

}  // namespace core_log
