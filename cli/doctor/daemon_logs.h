#pragma once

#include <QString>
#include <QStringList>

// One of the daemon's log files and its last lines, or why they cannot be read.
struct LogTail {
  QString path;
  QStringList lines;
  QString error;  // empty when read
};

// The daemon's logs: its own log beside it in `helperToolsDir`, then the standard output and error
// files that the launchd job at `plistPath` names (read from the property list, so wherever they
// are set to go). Each with at most `count` last lines.
QList<LogTail> daemonLogs(const QString& helperToolsDir, const QString& plistPath, int count);
