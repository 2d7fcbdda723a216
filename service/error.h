#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ostrivel {

// A failure: a short fixed prefix followed by the cause's own text, with the cause kept attached so
// callers can still tell what failed underneath ("start xray: " + the spawn error).
class Error {
 public:
  explicit Error(std::string text) : text_(std::move(text)) {}

  // The error "<prefix><cause's text>" with `cause` attached.
  static Error wrap(const std::string& prefix, const Error& cause);
  // The system's description of an errno value.
  static Error fromErrno(int err);

  const std::string& text() const { return text_; }
  const Error* cause() const { return cause_.get(); }

 private:
  std::string text_;
  std::shared_ptr<const Error> cause_;
};

// The outcome of an operation that has no result besides success: empty on success.
using Status = std::optional<Error>;

}  // namespace ostrivel
