#include "log_capture.h"

namespace {
LogCapture* current = nullptr;
}

LogCapture::LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { current = this; }

LogCapture::~LogCapture() {
  qInstallMessageHandler(m_previous);
  current = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (current) {
    current->m_entries.push_back({std::chrono::steady_clock::now(), message});
    if (current->m_previous) current->m_previous(type, context, message);
  }
}

QStringList LogCapture::lines() const {
  QStringList result;
  for (const auto& entry : m_entries) result.append(entry.line);
  return result;
}

QStringList LogCapture::linesStartingWith(const QString& prefix) const {
  QStringList result;
  for (const auto& entry : m_entries)
    if (entry.line.startsWith(prefix)) result.append(entry.line);
  return result;
}

std::vector<std::chrono::steady_clock::time_point> LogCapture::timesOf(const QString& prefix) const {
  std::vector<std::chrono::steady_clock::time_point> result;
  for (const auto& entry : m_entries)
    if (entry.line.startsWith(prefix)) result.push_back(entry.at);
  return result;
}
