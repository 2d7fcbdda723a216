#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// One line from the daemon, read as the daemon client reads it.
struct DaemonMessage {
  enum class Kind {
    Empty,     // an empty line: ignored
    Unusable,  // not a JSON object within bounds, or "type" or a response's "id" of another type
    Response,  // "type" is "response"
    Event,     // any other object, with or without a "type"
  };

  Kind kind = Kind::Empty;
  nlohmann::ordered_json object;  // a response or an event
  std::optional<std::string> id;  // a response's "id", when present and not null
  QString problem;                // why an unusable line is unusable
};

// Reads `line`. Within the bounds of json_bounds.h, checked before anything is built from it.
DaemonMessage readDaemonLine(const QString& line);

// The text under `key` in a message from the daemon; nothing when it is absent or not a JSON
// string (a value of another type is never turned into text).
std::optional<QString> daemonText(const nlohmann::ordered_json& message, const char* key);

// The message of a failed connect response: its "error", or "Connection failed" when it has none
// or an empty one.
QString connectError(const nlohmann::ordered_json& response);
