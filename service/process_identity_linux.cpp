#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "process_identity.h"

namespace ostrivel {
namespace {

std::vector<std::string> commandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> args;
  for (size_t start = 0; start < raw.size();) {
    const size_t end = raw.find('\0', start);
    args.push_back(raw.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

}  // namespace

bool runsProgram(pid_t pid, const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return false;
  const std::string proc = "/proc/" + std::to_string(pid);
  char exe[PATH_MAX];
  const ssize_t n = ::readlink((proc + "/exe").c_str(), exe, sizeof exe);
  if (n < 0) return false;  // gone, a zombie, or not ours to inspect
  if (std::string(exe, static_cast<size_t>(n)) == resolved) return true;
  // A script runs as its interpreter: the kernel puts the path it was started by after the
  // interpreter and the interpreter's one optional argument.
  const auto args = commandLine(pid);
  for (size_t i = 1; i < args.size() && i <= 2; ++i) {
    if (args[i] == path) return true;
  }
  return false;
}

}  // namespace ostrivel
