#include <libproc.h>
#include <limits.h>
#include <stdlib.h>

#include "process_identity.h"

namespace ostrivel {

bool runsProgram(pid_t pid, const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return false;
  // The resolved path of the executable the process runs.
  char exe[PROC_PIDPATHINFO_MAXSIZE];
  if (::proc_pidpath(pid, exe, sizeof exe) <= 0) return false;
  return std::string(exe) == resolved;
}

}  // namespace ostrivel
