#include "doctor/daemon_logs.h"

#include <QDir>
#include <QMap>
#include <algorithm>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// The <string> values of the top-level keys `keys` in a launchd property list, in the order of `keys`.
QStringList plistStrings(const QString& plistPath, const QStringList& keys) {
  QFile file(plistPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  QMap<QString, QString> values;
  QString key;
  int depth = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++depth;
      // plist > dict > key/string: the job's own entries are at depth 3.
      if (depth == 3 && xml.name() == QStringLiteral("key")) {
        key = xml.readElementText();
        --depth;
      } else if (depth == 3 && xml.name() == QStringLiteral("string") && !key.isEmpty()) {
        values[key] = xml.readElementText();
        --depth;
        key.clear();
      } else if (depth == 3) {
        key.clear();
      }
    } else if (xml.isEndElement()) {
      --depth;
    }
  }
  QStringList found;
  for (const QString& k : keys) {
    if (values.contains(k)) found << values[k];
  }
  return found;
}

LogTail tail(const QString& path, int count) {
  LogTail result{path, {}, {}};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = file.errorString();
    return result;
  }
  // The end of the file is enough for the last lines; a long log is not read whole.
  constexpr qint64 kWindow = 64 * 1024;
  if (file.size() > kWindow) file.seek(file.size() - kWindow);
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (file.size() > kWindow && !lines.isEmpty()) lines.removeFirst();  // cut at the window's start
  result.lines = lines.mid(std::max<qsizetype>(0, lines.size() - count));
  return result;
}

}  // namespace

QList<LogTail> daemonLogs(const QString& helperToolsDir, const QString& plistPath, int count) {
  QStringList paths{QDir(helperToolsDir).filePath(QStringLiteral("ostrivel-daemon.log"))};
  paths << plistStrings(plistPath, {QStringLiteral("StandardOutPath"), QStringLiteral("StandardErrorPath")});
  QList<LogTail> tails;
  for (const QString& path : paths) tails << tail(path, count);
  return tails;
}
