#pragma once

// A running daemon on a simulated Mac with a few network services, and the commands a protected
// bring-up and teardown run on them.

#include "daemon_fixture.h"

namespace daemon_test {

class LeaksTest : public RunningDaemonTest {
 protected:
  void SetUp() override {
    sim_.setServices(kServices());
    RunningDaemonTest::SetUp();
  }

  // Manual DNS; DHCP's; disabled; a name with blanks, "/" and parentheses; a non-ASCII name with an
  // IPv6 server.
  static nlohmann::json kServices() {
    return nlohmann::json::parse(R"js([
      {"name":"Wi-Fi","enabled":true,"dns":["192.168.1.1"]},
      {"name":"USB 10/100/1000 LAN (en5)","enabled":true,"dns":[]},
      {"name":"Thunderbolt Bridge","enabled":false,"dns":["10.0.0.1"]},
      {"name":"Wi-Fi 2 – Büro","enabled":true,"dns":["9.9.9.9","2620:fe::fe"]}
    ])js");
  }
  static std::vector<std::string> enabledNames() {
    return {"Wi-Fi", "USB 10/100/1000 LAN (en5)", "Wi-Fi 2 – Büro"};
  }
  // The services with every enabled one on the tunnel's resolvers.
  static nlohmann::json servicesWhileProtected() {
    auto services = kServices();
    for (auto& s : services) {
      if (s["enabled"] == true) s["dns"] = {"1.1.1.1", "1.0.0.1"};
    }
    return services;
  }

  static std::string protectedRequest(const std::string& id, const nlohmann::json& config = appConfig()) {
    return R"({"type":"connect","config":)" + config.dump() +
           R"(,"server_ip":"203.0.113.7","gateway":"192.168.1.1","protect":true,"id":")" + id + R"("})";
  }

  void connectOk(Client& client, const std::string& request, const std::string& id = "c") {
    ASSERT_TRUE(client.send(request));
    EXPECT_EQ(client.readLine(), event("connecting"));
    EXPECT_EQ(client.readLine(30s), event("connected"));
    EXPECT_EQ(client.readLine(),
              R"({"type":"response","id":")" + id + R"(","success":true,"vpn_state":"connected"})");
  }
  void disconnectOk(Client& client) {
    ASSERT_TRUE(client.send(R"({"type":"disconnect","id":"d"})"));
    EXPECT_EQ(client.readLine(), event("disconnecting"));
    EXPECT_EQ(client.readLine(30s), event("disconnected"));
    EXPECT_EQ(client.readLine(), R"({"type":"response","id":"d","success":true,"vpn_state":"disconnected"})");
  }

  // After the five routes of today's bring-up.
  static std::vector<Call> protectCalls(const std::vector<std::string>& services = enabledNames()) {
    std::vector<Call> out = {
        {"route", "-n", "add", "-inet6", "::/1", "::1", "-reject"},
        {"route", "-n", "add", "-inet6", "8000::/1", "::1", "-reject"},
        {"networksetup", "-listallnetworkservices"},
    };
    for (const auto& s : services) {
      out.push_back({"networksetup", "-getdnsservers", s});
      out.push_back({"networksetup", "-setdnsservers", s, "1.1.1.1", "1.0.0.1"});
    }
    return out;
  }
  // Each service's get, then its set back to `original` (none when it is not to be set).
  struct Restore {
    std::string service;
    std::optional<std::vector<std::string>> original;
  };
  static std::vector<Call> restoreCalls(const std::vector<Restore>& restores) {
    std::vector<Call> out;
    for (const auto& r : restores) {
      out.push_back({"networksetup", "-getdnsservers", r.service});
      if (!r.original) continue;
      Call set = {"networksetup", "-setdnsservers", r.service};
      if (r.original->empty()) set.push_back("Empty");
      set.insert(set.end(), r.original->begin(), r.original->end());
      out.push_back(set);
    }
    return out;
  }
  static std::vector<Restore> allRestored() {
    return {{"Wi-Fi", {{"192.168.1.1"}}},
            {"USB 10/100/1000 LAN (en5)", {{}}},
            {"Wi-Fi 2 – Büro", {{"9.9.9.9", "2620:fe::fe"}}}};
  }
  static std::vector<Call> ipv6Deletes() {
    return {{"route", "-n", "delete", "-inet6", "::/1"}, {"route", "-n", "delete", "-inet6", "8000::/1"}};
  }
  // The whole protected teardown of a running tunnel.
  static std::vector<Call> protectedTeardown(const std::vector<Restore>& restores = allRestored()) {
    return concat(concat(restoreCalls(restores), ipv6Deletes()), teardownCalls());
  }

  std::vector<Call> callsSince(size_t from) const {
    const auto all = calls();
    return std::vector<Call>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }
  std::vector<std::string> routeTable() const {
    std::vector<std::string> out;
    for (const auto& r : sim_.routes()) out.push_back(r["destination"]);
    return out;
  }
  static std::vector<std::string> protectedRoutes() {
    return {"203.0.113.7", "8.8.8.8", "8.8.4.4", "0.0.0.0/1", "128.0.0.0/1", "::/1", "8000::/1"};
  }
  fs::path stateFile() const { return binDir_ / "ostrivel-daemon.state"; }

  // Starts the daemon again, watching only the log entries of this start.
  void restart() {
    const size_t mark = log().size();
    startWatching([this, mark] { return log().substr(mark); });
  }
};

}  // namespace daemon_test
