// Share links come from the clipboard or a text field. Beyond not crashing, every link that parses
// must give a profile that the preference store restores unchanged and that turns into a
// configuration.

#include <cstdint>
#include <cstdlib>

#include "models/vless_profile.h"
#include "services/xray_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString link = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto profile = VlessProfile::fromVlessUri(link);
  if (!profile) return 0;
  if (VlessProfile::fromJson(profile->toJson()) != profile) std::abort();
  if (buildXrayConfig(*profile).dump().empty()) std::abort();
  return 0;
}
