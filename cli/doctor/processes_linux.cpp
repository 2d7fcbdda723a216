/*
 * Finds listeners by walking the numeric entries of /proc and asking socket_owner about each pid.
 * For each match it reads the status file for name, parent and uid, and the exe link for the
 * program path. Fields that cannot be read keep their defaults of zero and empty.
 */
#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "doctor/processes.h"
#include "socket_owner.h"

namespace {

ProcessInfo describe(pid_t pid) {
  ProcessInfo info;
  info.pid = pid;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "Name:") {
      fields >> info.name;
    } else if (key == "PPid:") {
      fields >> info.parent;
    } else if (key == "Uid:") {
      fields >> info.uid;  // the real uid comes first
    }
  }
  char exe[4096];
  const ssize_t n = ::readlink((proc + "/exe").c_str(), exe, sizeof exe);
  // readlink adds no terminating zero, so exactly n bytes are copied.
  if (n > 0) info.program.assign(exe, static_cast<size_t>(n));
  return info;
}

}  // namespace

std::vector<ProcessInfo> listenersOf(uint16_t port) {
  std::vector<ProcessInfo> found;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    // Only names that begin with a digit are process ids; "self" and the other entries are
    // skipped.
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(entry->d_name));
    if (ostrivel::socket_owner::listensOn(pid, port)) found.push_back(describe(pid));
  }
  ::closedir(dir);
  return found;
}
