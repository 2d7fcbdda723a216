// The stored profile is read back from a preference file that anything may have edited. Beyond not
// crashing, a restored profile must store and restore to itself, and its stored text must be
// stable.

#include <cstdint>
#include <cstdlib>

#include "models/vless_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const auto profile = VlessProfile::fromJson(text);
  if (!profile) return 0;
  const QString stored = profile->toJson();
  const auto restored = VlessProfile::fromJson(stored);
  if (restored != profile || restored->toJson() != stored) std::abort();
  return 0;
}
