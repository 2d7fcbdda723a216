#include "services/utf8_line_reader.h"

#include <gtest/gtest.h>

namespace {

// Feeds `chunks` one after the other and returns every line, the unterminated last one included.
std::optional<QStringList> readAll(std::initializer_list<QByteArray> chunks) {
  Utf8LineReader reader;
  QStringList lines;
  for (const auto& chunk : chunks) {
    const auto more = reader.feed(chunk);
    if (!more) return std::nullopt;
    lines += *more;
  }
  const auto last = reader.finish();
  if (!last) return std::nullopt;
  if (!last->isEmpty()) lines.append(*last);
  return lines;
}

TEST(Utf8LineReader, SplitsAtLfCrlfAndLoneCr) {
  EXPECT_EQ(readAll({"a\nb\r\nc\rd"}), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(readAll({"\n\r\n\r"}), (QStringList{"", "", ""}));
  EXPECT_EQ(readAll({"a\r\rb"}), (QStringList{"a", "", "b"}));
  EXPECT_EQ(readAll({"a\n\rb"}), (QStringList{"a", "", "b"}));
}

TEST(Utf8LineReader, ACrlfSplitBetweenChunksIsOneLineBreak) {
  EXPECT_EQ(readAll({"a\r", "\nb\n"}), (QStringList{"a", "b"}));
  EXPECT_EQ(readAll({"a\r", "", "\nb"}), (QStringList{"a", "b"}));
  EXPECT_EQ(readAll({"a\r", "b\r", "\r\n"}), (QStringList{"a", "b", ""}));
}

TEST(Utf8LineReader, SequencesSplitBetweenChunksAreJoined) {
  const QByteArray text = "\xF0\x9F\x94\x92 \xC3\xA9\xE2\x82\xAC\n";  // 🔒 é€
  for (qsizetype cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(readAll({text.left(cut), text.mid(cut)}), QStringList{QString::fromUtf8(text.chopped(1))});
  }
  // One byte at a time.
  Utf8LineReader reader;
  QStringList lines;
  for (char byte : text) lines += reader.feed(QByteArray(1, byte)).value();
  EXPECT_EQ(lines, QStringList{QString::fromUtf8(text.chopped(1))});
}

TEST(Utf8LineReader, KeepsByteOrderMarks) {
  const auto lines = readAll({"\xEF\xBB\xBF{}\n",
                              "\xEF\xBB\xBF"
                              "a"});
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (QStringList{QString(QChar(0xFEFF)) + "{}", QString(QChar(0xFEFF)) + "a"}));
}

TEST(Utf8LineReader, RejectsIllFormedBytes) {
  const QByteArray illFormed[] = {
      "\x80",              // stray continuation byte
      "\xC0\x80",          // overlong NUL
      "\xC1\xBF",          // overlong
      "\xE0\x80\x80",      // overlong three-byte form
      "\xED\xA0\x80",      // surrogate
      "\xF0\x80\x80\x80",  // overlong four-byte form
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",  // no such lead byte
      "\xFF",
      "\xC3\x41",    // sequence cut short by an ASCII byte
      "\xE2\x82\n",  // ... by a line feed
  };
  for (const auto& bytes : illFormed) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    EXPECT_EQ(readAll({"ok\n" + bytes + "\n"}), std::nullopt);
    Utf8LineReader reader;
    ASSERT_TRUE(reader.feed("x\n"));
    EXPECT_EQ(reader.feed(bytes), std::nullopt);
  }
}

TEST(Utf8LineReader, AStreamEndingInsideASequenceIsAnError) {
  Utf8LineReader reader;
  EXPECT_EQ(reader.feed("a\n\xE2\x82"), QStringList{"a"});
  EXPECT_EQ(reader.finish(), std::nullopt);
}

TEST(Utf8LineReader, AcceptsTheEdgesOfTheRanges) {
  const QByteArray edges =
      "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
  const auto lines = readAll({edges});
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, QStringList{QString::fromUtf8(edges)});
}

// The limit counts a line's UTF-8 bytes, whatever characters make them up, and not its end.
TEST(Utf8LineReader, ALineUpToTheLimitIsKeptAndOneByteMoreIsAnError) {
  constexpr qsizetype kMax = Utf8LineReader::kMaxLineBytes;
  struct Case {
    const char* name;
    QByteArray line;
    bool kept;
  };
  const QByteArray lock = "\xF0\x9F\x94\x92";  // four bytes, two UTF-16 units
  const Case cases[] = {
      {"ASCII at the limit", QByteArray(kMax, 'a'), true},
      {"ASCII one over", QByteArray(kMax + 1, 'a'), false},
      {"two-byte characters at the limit", QByteArray("\xC3\xA9").repeated(kMax / 2), true},
      {"two-byte characters one over", QByteArray("\xC3\xA9").repeated(kMax / 2) + "a", false},
      {"four-byte characters at the limit", lock.repeated(kMax / 4), true},
      {"a four-byte character crossing it", QByteArray(kMax - 2, 'a') + lock, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Utf8LineReader reader;
    const auto lines = reader.feed(c.line + "\r\n" + "next\n");
    if (c.kept) {
      ASSERT_TRUE(lines);
      EXPECT_EQ(*lines, (QStringList{QString::fromUtf8(c.line), "next"}));
      EXPECT_EQ(reader.error(), Utf8LineReader::Error::None);
    } else {
      EXPECT_EQ(lines, std::nullopt);
      EXPECT_EQ(reader.error(), Utf8LineReader::Error::LineTooLong);
    }
  }
}

// A stream that never ends its line is refused as soon as the line passes the limit, and the
// reader then takes nothing more.
TEST(Utf8LineReader, AnEndlessLineIsRefusedOnceItPassesTheLimit) {
  Utf8LineReader reader;
  const QByteArray chunk(64 * 1024, 'x');
  qsizetype fed = 0;
  while (reader.feed(chunk)) fed += chunk.size();
  EXPECT_EQ(fed, Utf8LineReader::kMaxLineBytes);
  EXPECT_EQ(reader.error(), Utf8LineReader::Error::LineTooLong);
  EXPECT_EQ(reader.feed("\n{}\n"), std::nullopt);
  EXPECT_EQ(reader.finish(), std::nullopt);
}

}  // namespace
