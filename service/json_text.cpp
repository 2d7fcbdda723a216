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

std::string describeJsonError(const nlohmann::json::exception& e) {
  std::string_view what = e.what();
  if (!what.empty() && what.front() == '[') {
    if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

namespace {

// Events of nlohmann's SAX parser, which walks the text with a stack of its own, not by recursion.
// Counts values and open containers and stops the walk at the first bound passed.
class BoundsCheck {
 public:
  using json = nlohmann::json;

  BoundsCheck(size_t maxValues, size_t maxDepth) : maxValues_(maxValues), maxDepth_(maxDepth) {}

  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(json::number_integer_t) { return value(); }
  bool number_unsigned(json::number_unsigned_t) { return value(); }
  bool number_float(json::number_float_t, const json::string_t&) { return value(); }
  bool string(json::string_t&) { return value(); }
  bool binary(json::binary_t&) { return value(); }
  bool start_object(size_t) { return open(); }
  bool start_array(size_t) { return open(); }
  bool key(json::string_t&) { return true; }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(size_t, const std::string&, const json::exception& e) {
    error_ = Error(describeJsonError(e));
    return false;
  }

  Status error() const { return error_; }

 private:
  bool value() {
    if (++values_ <= maxValues_) return true;
    error_ = Error("more than " + std::to_string(maxValues_) + " values");
    return false;
  }
  bool open() {
    if (!value()) return false;
    if (++depth_ <= maxDepth_) return true;
    error_ = Error("nested deeper than " + std::to_string(maxDepth_) + " levels");
    return false;
  }
  bool close() {
    --depth_;
    return true;
  }

  const size_t maxValues_;
  const size_t maxDepth_;
  size_t values_ = 0;
  size_t depth_ = 0;
  Status error_;
};

}  // namespace

Status checkJsonText(std::string_view text, size_t maxValues, size_t maxDepth) {
  BoundsCheck check(maxValues, maxDepth);
  if (nlohmann::json::sax_parse(text.begin(), text.end(), &check)) return std::nullopt;
  return check.error();
}

}  // namespace ostrivel
