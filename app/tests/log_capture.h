#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <vector>

// Records the app's log lines, with the time each was written, while it exists.
class LogCapture {
 public:
  struct Entry {
    std::chrono::steady_clock::time_point at;
    QString line;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Entry>& entries() const { return m_entries; }
  QStringList lines() const;
  // The lines that begin with `prefix`.
  QStringList linesStartingWith(const QString& prefix) const;
  std::vector<std::chrono::steady_clock::time_point> timesOf(const QString& prefix) const;
  void clear() { m_entries.clear(); }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

  std::vector<Entry> m_entries;
  QtMessageHandler m_previous;
};
