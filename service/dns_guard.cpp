#include "dns_guard.h"

#include <algorithm>

#include "log.h"
#include "network_services.h"

namespace ostrivel {
namespace {

void logDns(const std::string& service, const std::string& what) {
  OST_LOG("[VPN] DNS of \"" + service + "\" " + what);
}

}  // namespace

Status DnsGuard::unseenServices(uint64_t owner, std::vector<std::string>& services) {
  std::vector<std::string> enabled;
  if (Status err = listEnabledServices(enabled)) return err;
  std::lock_guard lock(mu_);
  const auto& seen = seen_[owner];
  services.clear();
  for (auto& s : enabled) {
    if (!seen.contains(s)) services.push_back(std::move(s));
  }
  return std::nullopt;
}

void DnsGuard::protect(uint64_t owner, const std::string& service) {
  std::lock_guard lock(mu_);
  seen_[owner].insert(service);
  auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.original.service == service; });
  if (held == held_.end()) {
    DnsAnswer answer;
    if (Status err = getDnsServers(service, answer)) return logDns(service, "left alone: " + err->text());
    if (answer.kind == DnsAnswer::Unknown) return logDns(service, "left alone: no such service");
    if (answer.kind == DnsAnswer::Unparseable) return logDns(service, "left alone: unexpected answer");
    // Ours with no original known (a journal lost with the file): the service's default, which is none.
    if (answer.servers == kTunnelDnsServers) answer.servers.clear();
    const DnsSetting original{service, answer.servers};
    journal_.dnsSaved(original);
    held_.push_back({original, {}});
    held = held_.end() - 1;
  }
  held->owners.insert(owner);
  if (Status err = setDnsServers(service, kTunnelDnsServers)) logDns(service, "not set: " + err->text());
}

void DnsGuard::release(uint64_t owner) {
  std::lock_guard lock(mu_);
  seen_.erase(owner);
  for (auto& h : held_) h.owners.erase(owner);
  releaseUnheld();
}

void DnsGuard::restoreLeftovers(const std::vector<DnsSetting>& originals) {
  std::lock_guard lock(mu_);
  for (const auto& original : originals) {
    journal_.dnsSaved(original);
    held_.push_back({original, {}});
  }
  releaseUnheld();
}

void DnsGuard::releaseUnheld() {
  std::erase_if(held_, [this](const Held& h) {
    if (!h.owners.empty() || !restore(h.original)) return false;
    journal_.dnsRestored(h.original.service);
    return true;
  });
}

bool DnsGuard::restore(const DnsSetting& original) {
  const std::string& service = original.service;
  DnsAnswer answer;
  if (Status err = getDnsServers(service, answer)) {
    logDns(service, "not restored: " + err->text());
    return false;
  }
  if (answer.kind == DnsAnswer::Unknown) {
    logDns(service, "not restored: no such service any more");
    return true;
  }
  if (answer.kind == DnsAnswer::Unparseable) {
    logDns(service, "not restored: unexpected answer");
    return false;
  }
  // Never changed (its set failed), or already given back.
  if (answer.servers == original.servers) return true;
  if (answer.servers != kTunnelDnsServers) {
    logDns(service, "changed during the session, kept: " + serversText(answer.servers));
    return true;
  }
  if (Status err = setDnsServers(service, original.servers)) {
    logDns(service, "not restored: " + err->text());
    return false;
  }
  return true;
}

}  // namespace ostrivel
