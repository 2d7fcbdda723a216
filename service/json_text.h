#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "error.h"

namespace ostrivel {

// Writes "<", ">" and "&" as \u003c, \u003e and \u0026 so the text is safe to embed in markup. Only
// valid on JSON text, where these characters can stand nowhere but inside strings.
std::string escapeMarkup(const std::string& jsonText);

// A JSON string literal for `text`, quotes included: JSON escapes, invalid UTF-8 written as U+FFFD,
// markup characters escaped.
std::string quoteJson(const std::string& text);

// The parser's description of a fault, without its "[json.exception.parse_error.101] " tag.
std::string describeJsonError(const nlohmann::json::exception& e);

// Checks, without building anything, that `text` is one JSON value that holds at most `maxValues`
// values (every object, array, string, number, boolean and null counts; keys do not) nested at most
// `maxDepth` arrays and objects deep. A text within both bounds costs the parser that reads it next
// a bounded amount of memory, time and stack, whatever its length. Fails with the parser's
// description of a syntax error, or with the bound passed first.
Status checkJsonText(std::string_view text, size_t maxValues, size_t maxDepth);

}  // namespace ostrivel
