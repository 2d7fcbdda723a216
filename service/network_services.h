#pragma once

// macOS network services as networksetup(8) lists them, and the DNS servers set on each: the parsing of
// its answers and the checks on what may go back into its command line.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace ostrivel {

// The resolvers a protected tunnel sets on every enabled service. Reached through the tunnel (the /1
// routes carry them), unlike 8.8.8.8 and 8.8.4.4, which stay on the old gateway.
inline const std::vector<std::string> kTunnelDnsServers = {"1.1.1.1", "1.0.0.1"};

// Bounds on what is read back from networksetup or from the state file.
inline constexpr size_t kMaxServiceName = 255;
inline constexpr size_t kMaxDnsServers = 16;
inline constexpr size_t kMaxNetworkServices = 64;

// How long one networksetup may take before it is killed: a hung one must never hold a teardown.
inline constexpr std::chrono::seconds kNetworksetupTimeout{10};

// A name networksetup could have listed for an enabled service: not empty, at most kMaxServiceName
// bytes, no control character, not starting with "*" (its mark of a disabled service).
bool isServiceName(std::string_view name);
// An IPv4 or IPv6 address literal (no zone, no prefix, no blanks).
bool isIpLiteral(const std::string& text);

// The enabled services of a `networksetup -listallnetworkservices` answer, in its order: the fixed first
// line, then one name per line, disabled ones marked with "*". Anything else is an error.
Status parseServiceList(const std::string& output, std::vector<std::string>& enabled);

// A `networksetup -getdnsservers <service>` answer.
struct DnsAnswer {
  enum Kind {
    Servers,      // `servers` lists the addresses set, empty when none ("There aren't any DNS Servers...")
    Unknown,      // no such service (any more)
    Unparseable,  // anything else: the service is left alone
  };
  Kind kind = Unparseable;
  std::vector<std::string> servers;
};
DnsAnswer parseDnsAnswer(const std::string& service, const std::string& output);

// networksetup -listallnetworkservices: the enabled services.
Status listEnabledServices(std::vector<std::string>& enabled);
// networksetup -getdnsservers <service>; the error is for a command that failed.
Status getDnsServers(const std::string& service, DnsAnswer& answer);
// networksetup -setdnsservers <service> <servers...>, or "Empty" for none.
Status setDnsServers(const std::string& service, const std::vector<std::string>& servers);

// "1.1.1.1 1.0.0.1", or "Empty" for none, as networksetup takes them.
std::string serversText(const std::vector<std::string>& servers);

}  // namespace ostrivel
