#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "error.h"

namespace ostrivel {

// What bring-ups have put on the machine: the routes begun and the programs started.
struct TunnelLeftovers {
  struct Program {
    std::string name;  // "xray" or "tun2socks", started from binDir
    pid_t pid = 0;
    bool operator==(const Program&) const = default;
  };
  // Destinations in the order they were begun: dotted-decimal host addresses, "0.0.0.0/1", "128.0.0.0/1".
  std::vector<std::string> routes;
  std::vector<Program> programs;

  bool empty() const { return routes.empty() && programs.empty(); }
  bool operator==(const TunnelLeftovers&) const = default;
};

// The state file's text: one JSON object, {"programs":[{"name":"xray","pid":123}],"routes":["8.8.8.8"]}.
std::string formatLeftovers(const TunnelLeftovers& leftovers);
// Reads a state file's text. Anything but the form above with plausible values (a known program, a pid
// above 1, a destination the bring-up adds) is an error, since these values end up in kill(2) and
// route commands run as root.
Status parseLeftovers(const std::string& text, TunnelLeftovers& leftovers);

// Keeps the state file up to date, so that a daemon killed while the tunnel is up can take down, at its
// next start, what it left. Entries are written before their step (the routes, all in one write) or as
// soon as they are known (a program's pid), by replacing the whole file; the file goes when nothing is
// left in it. A file that cannot be written never stops a bring-up: the failure is logged once until a
// write works again.
class TunnelJournal {
 public:
  explicit TunnelJournal(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // `owner` tells overlapping bring-ups apart, so tearing one down forgets only its own entries.
  void routesBegun(uint64_t owner, const std::vector<std::string>& destinations);
  void programStarted(uint64_t owner, const std::string& name, pid_t pid);
  // Everything of `owner` has been taken down.
  void forget(uint64_t owner);

 private:
  void save();

  const std::string path_;
  std::mutex mu_;
  std::map<uint64_t, TunnelLeftovers> entries_;
  bool failing_ = false;
};

}  // namespace ostrivel
