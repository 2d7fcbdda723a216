#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "exit_code.h"

// Where ostrivelctl's answers go. With --json every result is one compact JSON object on one line of
// standard output, whose first key "ok" says whether the command succeeded; without it, lines of text
// for people. Errors always go to standard error as well. Every write is flushed at once, so a
// reader at the other end of a pipe sees each line as it happens.
class Output {
 public:
  explicit Output(bool json) : m_json(json) {}

  bool json() const { return m_json; }

  // A result: `object` with --json, else `text` (a line feed is added when it lacks one).
  void result(const nlohmann::ordered_json& object, const QString& text) const;
  // A failure: "ostrivelctl: <message>" on standard error and, with --json, {"ok":false,"error":
  // message} followed by the keys of `details` on standard output. Answers `code`.
  ExitCode fail(ExitCode code, const QString& message,
                const nlohmann::ordered_json& details = nlohmann::ordered_json::object()) const;
  // Text on standard error, for what a person should see beside the result.
  static void note(const QString& text);

 private:
  bool m_json;
};

// A text for a JSON value; null for nothing.
nlohmann::ordered_json jsonText(const QString& text);
nlohmann::ordered_json jsonText(const std::optional<QString>& text);
