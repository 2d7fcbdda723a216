#include "services/utf8_line_reader.h"

#include <QStringDecoder>

namespace {

enum : qsizetype { kIllFormed = -1 };

// The length of the longest prefix of `bytes` made of whole well-formed sequences (Unicode table
// 3-7: no overlong forms, no surrogates, nothing above U+10FFFF), or kIllFormed. A sequence cut off
// by the end of `bytes` is not an error: the caller keeps it for the next chunk.
qsizetype wellFormedPrefix(QByteArrayView bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype n = bytes.size();
  qsizetype i = 0;
  while (i < n) {
    const unsigned char lead = b[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    qsizetype length = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return kIllFormed;
    }
    for (qsizetype k = 1; k < length; ++k) {
      if (i + k == n) return i;  // cut off: decided by the next chunk
      const unsigned char c = b[i + k];
      const bool inRange = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
      if (!inRange) return kIllFormed;
    }
    i += length;
  }
  return i;
}

// The length in UTF-8 of one UTF-16 unit; a surrogate is half of a four-byte sequence.
qsizetype utf8Length(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return 1;
  if (u < 0x800 || c.isSurrogate()) return 2;
  return 3;
}

}  // namespace

std::optional<QStringList> Utf8LineReader::feed(QByteArrayView chunk) {
  if (m_error != Error::None) return std::nullopt;
  QByteArray bytes = m_incomplete + chunk.toByteArray();
  const qsizetype whole = wellFormedPrefix(bytes);
  if (whole == kIllFormed) {
    m_error = Error::IllFormed;
    return std::nullopt;
  }
  m_incomplete = bytes.mid(whole);
  // Validated already; the decoder only converts, keeping every U+FEFF (fromUtf8 would drop a
  // leading one at each chunk).
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  const QString text = decoder(QByteArrayView(bytes.constData(), whole));

  QStringList lines;
  for (const QChar c : text) {
    if (m_skipLineFeed) {
      m_skipLineFeed = false;
      if (c == u'\n') continue;
    }
    if (c == u'\n' || c == u'\r') {
      lines.append(std::exchange(m_line, QString()));
      m_lineBytes = 0;
      m_skipLineFeed = c == u'\r';
      continue;
    }
    m_lineBytes += utf8Length(c);
    if (m_lineBytes > m_maxLineBytes) {
      m_error = Error::LineTooLong;
      m_line.clear();
      return std::nullopt;
    }
    m_line.append(c);
  }
  return lines;
}

std::optional<QString> Utf8LineReader::finish() {
  if (m_error != Error::None) return std::nullopt;
  if (!m_incomplete.isEmpty()) {
    m_error = Error::IllFormed;
    return std::nullopt;
  }
  return std::exchange(m_line, QString());
}
