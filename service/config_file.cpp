#include "config_file.h"

#include <charconv>
#include <cmath>

#include "file_replace.h"
#include "json_text.h"

namespace ostrivel {
namespace {

using nlohmann::json;

// Shortest decimal form that reads back as the same double; plain digits from 1e-6 up to 1e21, an
// exponent outside that range ("1e-7", "1e+21").
std::string formatFloat(double v) {
  char buf[64];
  const double magnitude = std::fabs(v);
  const bool scientific = magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21);
  const auto res = std::to_chars(buf, buf + sizeof buf, v,
                                 scientific ? std::chars_format::scientific : std::chars_format::fixed);
  std::string out(buf, res.ptr);
  // "1e-07" -> "1e-7"
  if (const auto e = out.find("e-0"); e != std::string::npos && out.size() - e == 4) out.erase(e + 2, 1);
  return out;
}

Status write(const json& v, int depth, std::string& out) {
  if (depth >= kMaxConfigDepth && v.is_structured()) {
    return Error("nesting deeper than " + std::to_string(kMaxConfigDepth) + " levels");
  }
  const auto newline = [&out](int level) {
    out += '\n';
    out.append(static_cast<size_t>(level) * 2, ' ');
  };
  switch (v.type()) {
    case json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return std::nullopt;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, value] : v.items()) {  // std::map: ascending byte order
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        out += quoteJson(key);
        out += ": ";
        if (Status err = write(value, depth + 1, out)) return err;
      }
      newline(depth);
      out += '}';
      return std::nullopt;
    }
    case json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return std::nullopt;
      }
      out += '[';
      bool first = true;
      for (const auto& element : v) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        if (Status err = write(element, depth + 1, out)) return err;
      }
      newline(depth);
      out += ']';
      return std::nullopt;
    }
    case json::value_t::string:
      out += quoteJson(v.get_ref<const std::string&>());
      return std::nullopt;
    case json::value_t::number_float:
      out += formatFloat(v.get<double>());
      return std::nullopt;
    default:  // null, booleans and integers, which are kept exact
      out += v.dump();
      return std::nullopt;
  }
}

}  // namespace

Status encodeConfig(const json& config, std::string& text) {
  std::string out;
  if (Status err = write(config, 0, out)) return err;
  text = std::move(out);
  return std::nullopt;
}

Status writeConfigFile(const std::string& path, const std::string& text) { return replaceFile(path, text); }

}  // namespace ostrivel
