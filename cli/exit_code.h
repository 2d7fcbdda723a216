#pragma once

// What ostrivelctl's exit status tells a script.
enum class ExitCode : int {
  Success = 0,
  Failed = 1,       // the operation failed; the error is on standard error
  Usage = 2,        // bad usage: an unknown command or option, a missing or extra argument
  Unreachable = 3,  // the daemon cannot be reached
};
