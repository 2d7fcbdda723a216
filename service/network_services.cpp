#include "network_services.h"

#include <arpa/inet.h>

#include <algorithm>

#include "process.h"

namespace ostrivel {
namespace {

constexpr std::string_view kListHeader = "An asterisk (*) denotes that a network service is disabled.";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    at = end + 1;
  }
  return out;
}

Status runNetworksetup(const std::vector<std::string>& args, std::string& output) {
  CommandResult result;
  if (Status err = runCmdCapture("networksetup", args, kNetworksetupTimeout, result)) return err;
  if (Status err = commandFailure(result)) return err;
  output = std::move(result.output);
  return std::nullopt;
}

}  // namespace

bool isServiceName(std::string_view name) {
  if (name.empty() || name.size() > kMaxServiceName || name.front() == '*') return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool isIpLiteral(const std::string& text) {
  unsigned char buf[16];
  return inet_pton(AF_INET, text.c_str(), buf) == 1 || inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

Status parseServiceList(const std::string& output, std::vector<std::string>& enabled) {
  const auto all = lines(output);
  if (all.empty() || all.front() != kListHeader) return Error("unexpected answer");
  std::vector<std::string> out;
  for (size_t i = 1; i < all.size(); ++i) {
    const std::string& name = all[i];
    if (name.empty() || name.front() == '*') continue;
    if (!isServiceName(name)) return Error("unexpected service name");
    if (out.size() == kMaxNetworkServices) return Error("more than 64 services");
    out.push_back(name);
  }
  enabled = std::move(out);
  return std::nullopt;
}

DnsAnswer parseDnsAnswer(const std::string& service, const std::string& output) {
  auto all = lines(output);
  while (!all.empty() && all.back().empty()) all.pop_back();
  if (all == std::vector<std::string>{"There aren't any DNS Servers set on " + service + "."}) {
    return {DnsAnswer::Servers, {}};
  }
  if (!all.empty() && all.front() == service + " is not a recognized network service.") {
    return {DnsAnswer::Unknown, {}};
  }
  if (all.empty() || all.size() > kMaxDnsServers || !std::all_of(all.begin(), all.end(), isIpLiteral)) {
    return {DnsAnswer::Unparseable, {}};
  }
  return {DnsAnswer::Servers, all};
}

Status listEnabledServices(std::vector<std::string>& enabled) {
  std::string output;
  if (Status err = runNetworksetup({"-listallnetworkservices"}, output)) return err;
  return parseServiceList(output, enabled);
}

Status getDnsServers(const std::string& service, DnsAnswer& answer) {
  // An unknown service is an answer, whatever the exit status; networksetup's is not documented.
  CommandResult result;
  if (Status err = runCmdCapture("networksetup", {"-getdnsservers", service}, kNetworksetupTimeout, result)) {
    return err;
  }
  DnsAnswer parsed = parseDnsAnswer(service, result.output);
  if (parsed.kind != DnsAnswer::Unknown) {
    if (Status err = commandFailure(result)) return err;
  }
  answer = std::move(parsed);
  return std::nullopt;
}

Status setDnsServers(const std::string& service, const std::vector<std::string>& servers) {
  std::vector<std::string> args = {"-setdnsservers", service};
  if (servers.empty()) args.push_back("Empty");
  args.insert(args.end(), servers.begin(), servers.end());
  std::string output;
  return runNetworksetup(args, output);
}

std::string serversText(const std::vector<std::string>& servers) {
  if (servers.empty()) return "Empty";
  std::string out;
  for (const auto& s : servers) out += (out.empty() ? "" : " ") + s;
  return out;
}

}  // namespace ostrivel
