/*
 * Writes results and failures in the mode chosen at construction. Every write goes through one
 * helper that ends the text with a line feed, encodes it as UTF-8 and flushes.
 */
#include "output.h"

#include <cstdio>

using nlohmann::ordered_json;

namespace {

void write(FILE* stream, QString text) {
  if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

// dump(-1) adds no indentation or line breaks, so each object stays on a single line.
QString compact(const ordered_json& object) {
  // Invalid UTF-8 cannot come from a QString, but a daemon's text might carry U+FFFD already.
  return QString::fromStdString(object.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

}  // namespace

void Output::result(const ordered_json& object, const QString& text) const {
  write(stdout, m_json ? compact(object) : text);
}

ExitCode Output::fail(ExitCode code, const QString& message, const ordered_json& details) const {
  // The message goes to standard error in both modes.
  write(stderr, QStringLiteral("ostrivelctl: ") + message);
  if (m_json) {
    ordered_json object = {{"ok", false}, {"error", message.toStdString()}};
    // The keys of details come after ok and error; a details key named ok or error overwrites that
    // value in its place.
    for (const auto& [key, value] : details.items()) object[key] = value;
    write(stdout, compact(object));
  }
  return code;
}

void Output::note(const QString& text) { write(stderr, text); }

ordered_json jsonText(const QString& text) { return text.toStdString(); }

ordered_json jsonText(const std::optional<QString>& text) {
  return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}
