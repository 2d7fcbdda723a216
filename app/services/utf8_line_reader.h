#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

// Turns the bytes of one connection, in the chunks in which they arrive, into text lines. The
// bytes must be well-formed UTF-8: anything else is an error, never replaced. Lines end at a line
// feed, a carriage return plus line feed, or a lone carriage return, also when the pair is split
// between two chunks. Line ends are not part of the lines; empty lines are kept.
class Utf8LineReader {
 public:
  // The lines that this chunk completes, or nullopt when the bytes are not well-formed UTF-8.
  std::optional<QStringList> feed(QByteArrayView chunk);

  // At the end of the stream: the unterminated last line (possibly empty), or nullopt when the
  // stream ended inside a UTF-8 sequence.
  std::optional<QString> finish();

 private:
  QByteArray m_incomplete;  // the start of a sequence that the next chunk completes
  QString m_line;           // the text of the line under way
  bool m_skipLineFeed = false;
};
