// A request line, as any local process may send one. Decoding never throws (an exception escaping here
// is a crash); a line is decoded only within the bounds on values and depth, and refused for them only
// when it is JSON beyond one of them; every answer the server can write from what was decoded is valid JSON
// with the markup characters escaped and gives the decoded id back; a configuration that encodes reads back
// as itself.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config_file.h"
#include "protocol.h"

namespace {

using namespace ostrivel;

// Parses `text`, which must be one valid JSON value without markup characters or line breaks.
nlohmann::json readBack(const std::string& text) {
  if (text.find_first_of("<>&\n\r") != std::string::npos) std::abort();
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) std::abort();
  return value;
}

// The values `doc` holds and the deepest its arrays and objects nest, walked without recursion.
std::pair<size_t, size_t> valuesAndDepth(const nlohmann::json& doc) {
  size_t values = 0, deepest = 0;
  std::vector<std::pair<const nlohmann::json*, size_t>> open = {{&doc, 0}};
  while (!open.empty()) {
    const auto [value, depth] = open.back();
    open.pop_back();
    ++values;
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *value) open.push_back({&child, depth + 1});
  }
  return {values, deepest};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  Request req;
  const Status err = decodeRequest(line, req);

  const bool beyondBounds =
      err && (err->text().starts_with("more than ") || err->text().starts_with("nested deeper"));
  if (!err || beyondBounds) {
    // Fuzz inputs are short, so the whole line can be parsed here whatever its depth. A line refused
    // for a bound may be broken beyond the point where the bound was passed.
    const nlohmann::json doc = nlohmann::json::parse(line, nullptr, false);
    if (doc.is_discarded() && !beyondBounds) std::abort();
    if (!doc.is_discarded()) {
      const auto [values, depth] = valuesAndDepth(doc);
      const bool within = values <= kMaxRequestValues && depth <= kMaxRequestDepth;
      if (within == beyondBounds) std::abort();
    }
  }

  // The texts of the answers: the decoder's description (which quotes the line's bytes, valid UTF-8
  // or not) and the client's own strings.
  Response response;
  response.ID = req.ID;
  response.Error = err ? "invalid json: " + err->text() : "unknown command: " + req.Type;
  response.VpnState = req.ServerIP;
  const nlohmann::json answer = readBack(encode(response));
  // Decoded strings are valid UTF-8, so they come back exactly.
  if (answer.value("id", "") != req.ID || answer.value("vpn_state", "") != req.ServerIP) std::abort();

  StateEvent event;
  event.VpnState = req.Gateway;
  event.Reason = response.Error;
  readBack(encode(event));

  if (req.Config.is_object()) {
    std::string text;
    if (!encodeConfig(req.Config, text)) {
      // Line breaks and indentation are the file's; the value must be the same.
      nlohmann::json back = nlohmann::json::parse(text, nullptr, false);
      if (back.is_discarded() || back != req.Config || text.find_first_of("<>&") != std::string::npos) {
        std::abort();
      }
    }
  }
  return 0;
}
