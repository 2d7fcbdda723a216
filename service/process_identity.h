#pragma once

#include <sys/types.h>

#include <string>

namespace ostrivel {

// True while process `pid` runs the program at `path` (a script counts through its interpreter). A pid
// taken from an earlier run may have passed to any other process since; this tells ours apart before
// it is signalled. False for a process that has ended or cannot be inspected.
bool runsProgram(pid_t pid, const std::string& path);

}  // namespace ostrivel
