// A request line, as any local process may send one. Decoding never throws (an exception escaping here
// is a crash); every answer the server can write from what was decoded is valid JSON with the markup
// characters escaped and gives the decoded id back; a configuration that encodes reads back as itself.

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  Request req;
  const Status err = decodeRequest(line, req);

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
