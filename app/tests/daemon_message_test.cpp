// How the app reads a line from the daemon: its bounds, its shapes, the texts taken from it, and
// the escaping of daemon text in the log.
#include "services/daemon_message.h"

#include <gtest/gtest.h>

#include "services/json_bounds.h"
#include "services/log_text.h"

using nlohmann::ordered_json;
using Kind = DaemonMessage::Kind;

namespace {

std::string nested(int depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// `count` values in all: one array holding count - 1 numbers.
std::string values(int count) {
  std::string text = "[0";
  for (int i = 2; i < count; ++i) text += ",0";
  return text + "]";
}

std::string responseWithError(const std::string& error) {
  return R"({"type":"response","id":"1","success":false,"error":)" + error + "}";
}

TEST(DaemonLine, IsReadWithinTheBoundsBeforeAnythingIsBuilt) {
  struct Case {
    const char* name;
    std::string line;
    Kind kind;
    const char* problem;  // the start of the problem of an unusable line
  };
  const Case cases[] = {
      {"64 levels", R"({"type":"stateChanged","x":)" + nested(63) + "}", Kind::Event, ""},
      {"65 levels", R"({"type":"stateChanged","x":)" + nested(64) + "}", Kind::Unusable, "nested deeper than 64"},
      {"an error 500,000 levels deep", responseWithError(nested(500000)), Kind::Unusable, "nested deeper than 64"},
      {"500,000 levels never closed", std::string(500000, '['), Kind::Unusable, "nested deeper than 64"},
      {"4,096 values", values(4096), Kind::Unusable, "expected a JSON object"},
      {"4,097 values", values(4097), Kind::Unusable, "more than 4096 JSON values"},
      {"4,096 values in an event", R"({"type":"stateChanged","x":)" + values(4094) + "}", Kind::Event, ""},
      {"4,097 values in an event", R"({"type":"stateChanged","x":)" + values(4095) + "}", Kind::Unusable,
       "more than 4096 JSON values"},
      {"keys are not values", R"({"a":0,"b":0,"c":0})", Kind::Event, ""},
      {"a syntax error", "{not json", Kind::Unusable, "[json.exception.parse_error"},
      {"two objects", R"({"a":1} {"b":2})", Kind::Unusable, "[json.exception.parse_error"},
      {"a response", R"({"type":"response","id":"7"})", Kind::Response, ""},
      {"a response without an id", R"({"type":"response","id":null})", Kind::Response, ""},
      {"an id of another type", R"({"type":"response","id":7})", Kind::Unusable, "\"id\" is not a string"},
      {"a type of another type", R"({"type":["response"]})", Kind::Unusable, "\"type\" is not a string"},
      {"the empty line", "", Kind::Empty, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DaemonMessage message = readDaemonLine(QString::fromStdString(c.line));
    EXPECT_EQ(message.kind, c.kind) << message.problem.toStdString();
    if (*c.problem == '\0') {
      EXPECT_TRUE(message.problem.isEmpty()) << message.problem.toStdString();
    } else {
      EXPECT_TRUE(message.problem.startsWith(QString::fromUtf8(c.problem))) << message.problem.toStdString();
    }
  }
  EXPECT_EQ(readDaemonLine(R"({"type":"response","id":"7"})").id, "7");
  EXPECT_EQ(readDaemonLine(R"({"type":"response"})").id, std::nullopt);
}

TEST(DaemonLine, TextsOfAnotherTypeCountAsAbsent) {
  struct Case {
    const char* error;
    const char* shown;
  };
  const Case cases[] = {
      {R"("start xray: exec format error")", "start xray: exec format error"},
      {R"("")", "Connection failed"},
      {"null", "Connection failed"},
      {"42", "Connection failed"},
      {"true", "Connection failed"},
      {R"({"message":"no"})", "Connection failed"},
      {R"(["no"])", "Connection failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const DaemonMessage message = readDaemonLine(QString::fromStdString(responseWithError(c.error)));
    ASSERT_EQ(message.kind, Kind::Response);
    EXPECT_EQ(connectError(message.object), c.shown);
  }
  // The deepest error the bounds let through is not turned into text either.
  const DaemonMessage deep = readDaemonLine(QString::fromStdString(responseWithError(nested(63))));
  ASSERT_EQ(deep.kind, Kind::Response);
  EXPECT_EQ(connectError(deep.object), "Connection failed");
  EXPECT_EQ(connectError(ordered_json::object()), "Connection failed");

  const auto event = ordered_json::parse(R"({"vpn_state":"disconnected","reason":[1],"n":5})");
  EXPECT_EQ(daemonText(event, "vpn_state"), "disconnected");
  EXPECT_EQ(daemonText(event, "reason"), std::nullopt);
  EXPECT_EQ(daemonText(event, "n"), std::nullopt);
  EXPECT_EQ(daemonText(event, "missing"), std::nullopt);
}

TEST(LogText, ControlsAndBidiCharactersBecomeEscapes) {
  const QString kNeighbours = QString(QChar(0x061B)) + QChar(0x061D) + QChar(0x200D) + QChar(0x2010) +
                              QChar(0x2027) + QChar(0x202F) + QChar(0x2065) + QChar(0x206A) +
                              QStringLiteral(" \\u001b é 🔒");
  struct Case {
    QString raw;
    QString logged;
  };
  const Case cases[] = {
      {QStringLiteral("start xray: exec format error"), QStringLiteral("start xray: exec format error")},
      {QString(QChar(0x00)) + QChar(0x07) + QChar(0x1B) + "[31m", QStringLiteral("\\u0000\\u0007\\u001b[31m")},
      {QStringLiteral("a\nb\rc\td"), QStringLiteral("a\\u000ab\\u000dc\\u0009d")},
      {QString(QChar(0x7F)) + QChar(0x80) + QChar(0x9B) + QChar(0x9F) + QChar(0xA0),
       QStringLiteral("\\u007f\\u0080\\u009b\\u009f") + QChar(0xA0)},
      {QString(QChar(0x2028)) + QChar(0x2029), QStringLiteral("\\u2028\\u2029")},
      {QString(QChar(0x061C)) + QChar(0x200E) + QChar(0x200F) + QChar(0x202A) + QChar(0x202E) +
           QChar(0x2066) + QChar(0x2069),
       QStringLiteral("\\u061c\\u200e\\u200f\\u202a\\u202e\\u2066\\u2069")},
      // Neighbours of the ranges, and other text, stay as they are.
      {kNeighbours, kNeighbours},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw.toStdString());
    EXPECT_EQ(inertText(c.raw), c.logged);
  }
}

}  // namespace
