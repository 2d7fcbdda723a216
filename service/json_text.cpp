#include "json_text.h"

#include <algorithm>

namespace ostrivel {

std::string escapeMarkup(const std::string& jsonText) {
  std::string out;
  out.reserve(jsonText.size());
  for (const char c : jsonText) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string quoteJson(const std::string& text) {
  // Most texts (states, ids, addresses) are plain ASCII that needs no escape at all.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  });
  if (plain) return '"' + text + '"';
  return escapeMarkup(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace ostrivel
