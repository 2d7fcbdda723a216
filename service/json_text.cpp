#include "json_text.h"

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

std::string compactJson(const nlohmann::ordered_json& value) {
  return escapeMarkup(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace ostrivel
