#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "error.h"

namespace ostrivel {

// A network service's DNS servers as they were before a protected tunnel set its own.
struct DnsSetting {
  std::string service;
  std::vector<std::string> servers;  // empty: none set, the service takes what DHCP gives
  bool operator==(const DnsSetting&) const = default;
};

// What bring-ups have put on the machine: the routes begun, the programs started and the DNS settings
// changed.
struct TunnelLeftovers {
  struct Program {
    std::string name;  // "xray" or "tun2socks", started from binDir
    pid_t pid = 0;
    bool operator==(const Program&) const = default;
  };
  // Destinations in the order they were begun: dotted-decimal host addresses, "0.0.0.0/1", "128.0.0.0/1",
  // and the IPv6 rejects "::/1", "8000::/1".
  std::vector<std::string> routes;
  std::vector<Program> programs;
  // The original of each service changed, at most one per service.
  std::vector<DnsSetting> dns;

  bool empty() const { return routes.empty() && programs.empty() && dns.empty(); }
  bool operator==(const TunnelLeftovers&) const = default;
};

// The state file's text: one JSON object, {"programs":[{"name":"xray","pid":123}],"routes":["8.8.8.8"]},
// with "dns":[{"servers":["192.168.1.1"],"service":"Wi-Fi"}] when a service was changed.
std::string formatLeftovers(const TunnelLeftovers& leftovers);
// Reads a state file's text. Anything but the form above with plausible values (a known program, a pid
// above 1, a destination the bring-up adds, a service name networksetup could list, address literals,
// at most kMaxDnsServers per service and kMaxNetworkServices services) is an error, since these values
// end up in kill(2), route and networksetup commands run as root.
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
  // A service's DNS setting is about to change. The first original saved is kept: a later one could
  // only be a setting of ours.
  void dnsSaved(const DnsSetting& original);
  // That service needs no restoring any more.
  void dnsRestored(const std::string& service);
  // Everything of `owner` has been taken down.
  void forget(uint64_t owner);

 private:
  void save();

  const std::string path_;
  std::mutex mu_;
  std::map<uint64_t, TunnelLeftovers> entries_;
  std::vector<DnsSetting> dns_;
  bool failing_ = false;
};

}  // namespace ostrivel
