#include "error.h"

#include "platform.h"

namespace ostrivel {

Error Error::wrap(const std::string& prefix, const Error& cause) {
  Error e(prefix + cause.text());
  e.cause_ = std::make_shared<const Error>(cause);
  return e;
}

Error Error::fromErrno(int err) { return Error(platform::errnoText(err)); }

}  // namespace ostrivel
