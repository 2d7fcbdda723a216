#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// What the process table says about one process.
struct ProcessInfo {
  pid_t pid = 0;
  pid_t parent = 0;
  uid_t uid = 0;
  std::string name;     // the short name the system shows (a script's own name, not its interpreter's)
  std::string program;  // the executable's path; empty when it cannot be read
};

// The processes that hold a TCP listener on `port` of 127.0.0.1 or of every address, found through
// the process table. Only processes this user may inspect can be found: for another user's (root's,
// unless run as root) the list may be empty although the port is in use.
//
// CMake builds processes_linux.cpp on Linux, processes_darwin.cpp on macOS.
std::vector<ProcessInfo> listenersOf(uint16_t port);
