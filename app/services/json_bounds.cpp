#include "services/json_bounds.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Counts while the parser walks the text and stops it at the first value over a bound.
class BoundsScan {
 public:
  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(Json::number_integer_t) { return value(); }
  bool number_unsigned(Json::number_unsigned_t) { return value(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return value(); }
  bool string(Json::string_t&) { return value(); }
  bool binary(Json::binary_t&) { return value(); }
  bool key(Json::string_t&) { return true; }
  bool start_object(std::size_t) { return open(); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    m_problem = QString::fromUtf8(e.what());
    return false;
  }

  const QString& problem() const { return m_problem; }

 private:
  bool value() {
    if (++m_values <= kMaxJsonValues) return true;
    m_problem = QStringLiteral("more than %1 JSON values").arg(kMaxJsonValues);
    return false;
  }
  bool open() {
    if (!value()) return false;
    if (++m_depth <= kMaxJsonDepth) return true;
    m_problem = QStringLiteral("nested deeper than %1 levels").arg(kMaxJsonDepth);
    return false;
  }
  bool close() {
    --m_depth;
    return true;
  }

  int m_values = 0;
  int m_depth = 0;
  QString m_problem;
};

}  // namespace

QString jsonBoundsProblem(const std::string& text) {
  BoundsScan scan;
  Json::sax_parse(text, &scan);
  return scan.problem();
}
