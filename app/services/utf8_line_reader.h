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
//
// A line longer than the limit is an error as soon as it has grown past it, so the reader never
// holds more than one limit's worth of a line however long the stream runs without a line end.
class Utf8LineReader {
 public:
  // The longest line, in bytes without its end, that the daemon client takes.
  static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

  enum class Error { None, IllFormed, LineTooLong };

  explicit Utf8LineReader(qsizetype maxLineBytes = kMaxLineBytes) : m_maxLineBytes(maxLineBytes) {}

  // The lines that this chunk completes, or nullopt when the bytes are not well-formed UTF-8 or a
  // line is too long (error() tells which). After an error the stream is unusable.
  std::optional<QStringList> feed(QByteArrayView chunk);

  // At the end of the stream: the unterminated last line (possibly empty), or nullopt when the
  // stream ended inside a UTF-8 sequence.
  std::optional<QString> finish();

  Error error() const { return m_error; }

 private:
  qsizetype m_maxLineBytes;
  QByteArray m_incomplete;  // the start of a sequence that the next chunk completes
  QString m_line;           // the text of the line under way
  qsizetype m_lineBytes = 0;  // its length in UTF-8
  bool m_skipLineFeed = false;
  Error m_error = Error::None;
};
