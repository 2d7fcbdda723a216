#include "tunnel_journal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>

#include "file_replace.h"
#include "ipv4.h"
#include "log.h"
#include "network_services.h"

namespace ostrivel {
namespace {

using nlohmann::json;

bool isKnownProgram(const std::string& name) { return name == "xray" || name == "tun2socks"; }

bool isRouteDestination(const std::string& destination) {
  return destination == "0.0.0.0/1" || destination == "128.0.0.0/1" || destination == "::/1" ||
         destination == "8000::/1" || isDottedDecimalIPv4(destination);
}

Status parseDnsSetting(const json& entry, DnsSetting& setting) {
  const bool wellFormed = entry.is_object() && entry.size() == 2 && entry.contains("service") &&
                          entry["service"].is_string() && isServiceName(entry["service"].get<std::string>()) &&
                          entry.contains("servers") && entry["servers"].is_array() &&
                          entry["servers"].size() <= kMaxDnsServers &&
                          std::all_of(entry["servers"].begin(), entry["servers"].end(), [](const json& s) {
                            return s.is_string() && isIpLiteral(s.get<std::string>());
                          });
  if (!wellFormed) return Error("bad dns " + entry.dump(-1, ' ', false, json::error_handler_t::replace));
  setting = {entry["service"].get<std::string>(), entry["servers"].get<std::vector<std::string>>()};
  return std::nullopt;
}

template <class T>
void addOnce(std::vector<T>& list, const T& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

std::string formatLeftovers(const TunnelLeftovers& leftovers) {
  json programs = json::array();
  for (const auto& p : leftovers.programs) programs.push_back({{"name", p.name}, {"pid", p.pid}});
  json doc = {{"programs", programs}, {"routes", leftovers.routes}};
  for (const auto& d : leftovers.dns) doc["dns"].push_back({{"service", d.service}, {"servers", d.servers}});
  return doc.dump(-1, ' ', false, json::error_handler_t::replace);
}

Status parseLeftovers(const std::string& text, TunnelLeftovers& leftovers) {
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return Error("not JSON");
  if (!doc.is_object()) return Error("not a JSON object");
  for (const auto& [key, value] : doc.items()) {
    if (key != "programs" && key != "routes" && key != "dns") return Error("unexpected key \"" + key + "\"");
  }
  TunnelLeftovers out;
  const auto routes = doc.find("routes");
  if (routes != doc.end()) {
    if (!routes->is_array()) return Error("routes is not an array");
    for (const auto& r : *routes) {
      if (!r.is_string() || !isRouteDestination(r.get<std::string>())) return Error("bad route " + r.dump());
      addOnce(out.routes, r.get<std::string>());
    }
  }
  const auto programs = doc.find("programs");
  if (programs != doc.end()) {
    if (!programs->is_array()) return Error("programs is not an array");
    for (const auto& p : *programs) {
      const bool wellFormed = p.is_object() && p.size() == 2 && p.contains("name") && p["name"].is_string() &&
                              isKnownProgram(p["name"].get<std::string>()) && p.contains("pid") &&
                              p["pid"].is_number_unsigned() && p["pid"].get<uint64_t>() > 1 &&
                              p["pid"].get<uint64_t>() <= uint64_t(std::numeric_limits<pid_t>::max());
      if (!wellFormed) return Error("bad program " + p.dump());
      addOnce(out.programs, {p["name"].get<std::string>(), static_cast<pid_t>(p["pid"].get<uint64_t>())});
    }
  }
  const auto dns = doc.find("dns");
  if (dns != doc.end()) {
    if (!dns->is_array()) return Error("dns is not an array");
    if (dns->size() > kMaxNetworkServices) return Error("more than 64 dns entries");
    for (const auto& entry : *dns) {
      DnsSetting setting;
      if (Status err = parseDnsSetting(entry, setting)) return err;
      const bool seen = std::any_of(out.dns.begin(), out.dns.end(),
                                    [&](const DnsSetting& d) { return d.service == setting.service; });
      if (seen) return Error("dns of \"" + setting.service + "\" twice");
      out.dns.push_back(std::move(setting));
    }
  }
  leftovers = std::move(out);
  return std::nullopt;
}

void TunnelJournal::routesBegun(uint64_t owner, const std::vector<std::string>& destinations) {
  std::lock_guard lock(mu_);
  for (const auto& destination : destinations) addOnce(entries_[owner].routes, destination);
  save();
}

void TunnelJournal::programStarted(uint64_t owner, const std::string& name, pid_t pid) {
  std::lock_guard lock(mu_);
  addOnce(entries_[owner].programs, {name, pid});
  save();
}

void TunnelJournal::dnsSaved(const DnsSetting& original) {
  std::lock_guard lock(mu_);
  const bool seen = std::any_of(dns_.begin(), dns_.end(),
                                [&](const DnsSetting& d) { return d.service == original.service; });
  if (seen) return;
  dns_.push_back(original);
  save();
}

void TunnelJournal::dnsRestored(const std::string& service) {
  std::lock_guard lock(mu_);
  if (std::erase_if(dns_, [&](const DnsSetting& d) { return d.service == service; }) == 0) return;
  save();
}

void TunnelJournal::forget(uint64_t owner) {
  std::lock_guard lock(mu_);
  if (entries_.erase(owner) == 0) return;
  save();
}

void TunnelJournal::save() {
  TunnelLeftovers all;
  all.dns = dns_;
  for (const auto& [owner, entry] : entries_) {
    for (const auto& r : entry.routes) addOnce(all.routes, r);
    for (const auto& p : entry.programs) addOnce(all.programs, p);
  }
  Status err;
  if (all.empty()) {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
      err = Error::wrap("remove " + path_ + ": ", Error::fromErrno(errno));
    }
  } else {
    err = replaceFile(path_, formatLeftovers(all));
  }
  if (err && !failing_) OST_LOG("[VPN] State file not written: " + err->text());
  failing_ = err.has_value();
}

}  // namespace ostrivel
