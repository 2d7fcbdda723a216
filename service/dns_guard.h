#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "error.h"
#include "tunnel_journal.h"

namespace ostrivel {

// The machine's DNS settings while protected tunnels run. DNS is one setting for the whole machine,
// while tunnels come per connect and may overlap (a connect accepted while an earlier bring-up still
// ends): a service's original is saved once, by the first tunnel that changes it, journaled before the
// change, and given back once no tunnel holds the service any more. So our own servers are never saved
// as the user's.
//
// One change at a time, its networksetup commands included; each of those ends within
// kNetworksetupTimeout.
class DnsGuard {
 public:
  explicit DnsGuard(TunnelJournal& journal) : journal_(journal) {}

  // The enabled services that `owner` has not looked at yet. An error when they cannot be listed.
  Status unseenServices(uint64_t owner, std::vector<std::string>& services);
  // Saves the service's servers (unless saved already) and sets kTunnelDnsServers on it, for `owner`.
  // A service whose servers cannot be read is left alone, and logged.
  void protect(uint64_t owner, const std::string& service);
  // `owner` is torn down: every service that no tunnel holds any more gets its original back, when it
  // still reads as ours; a user's edit made meanwhile is kept and logged.
  void release(uint64_t owner);
  // What a killed daemon left, at start: restores each service as release does. Those that cannot be
  // restored now stay saved (in memory and in the journal) for the next release.
  void restoreLeftovers(const std::vector<DnsSetting>& originals);

 private:
  struct Held {
    DnsSetting original;
    std::set<uint64_t> owners;
  };
  // True when the service needs nothing more: restored, edited by the user, or gone.
  bool restore(const DnsSetting& original);
  void releaseUnheld();

  TunnelJournal& journal_;
  std::mutex mu_;
  std::vector<Held> held_;                            // in the order they were saved
  std::map<uint64_t, std::set<std::string>> seen_;  // services each owner has looked at
};

}  // namespace ostrivel
