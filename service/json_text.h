#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace ostrivel {

// Writes "<", ">" and "&" as \u003c, \u003e and \u0026 so the text is safe to embed in markup. Only
// valid on JSON text, where these characters can stand nowhere but inside strings.
std::string escapeMarkup(const std::string& jsonText);

// One value as compact JSON: no blanks between tokens, invalid UTF-8 written as U+FFFD, markup
// characters escaped.
std::string compactJson(const nlohmann::ordered_json& value);

}  // namespace ostrivel
