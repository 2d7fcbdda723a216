#include "services/log_text.h"

#include <QDebug>

namespace {

bool needsEscape(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C ||
         c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString inertText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (needsEscape(c.unicode())) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

void appLog(const QString& line) { qDebug().noquote() << inertText(line); }
