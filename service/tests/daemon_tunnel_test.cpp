// Bring-up, teardown and the tunnel state machine, driven through the real daemon binary against the
// simulated macOS tools.
#include <sys/stat.h>

#include "daemon_fixture.h"

namespace daemon_test {
namespace {

class TunnelTest : public RunningDaemonTest {
 protected:
  // Connects through `client` and expects the whole road to "connected".
  void connectOk(Client& client, const std::string& id = "c") {
    ASSERT_TRUE(client.send(connectRequest(id)));
    EXPECT_EQ(client.readLine(), event("connecting"));
    EXPECT_EQ(client.readLine(30s), event("connected"));
    EXPECT_EQ(client.readLine(),
              R"({"type":"response","id":")" + id + R"(","success":true,"vpn_state":"connected"})");
  }
  void disconnectOk(Client& client, const std::string& id = "d") {
    ASSERT_TRUE(client.send(R"({"type":"disconnect","id":")" + id + R"("})"));
    EXPECT_EQ(client.readLine(), event("disconnecting"));
    EXPECT_EQ(client.readLine(), event("disconnected"));
    EXPECT_EQ(client.readLine(),
              R"({"type":"response","id":")" + id + R"(","success":true,"vpn_state":"disconnected"})");
  }
  // Expects a bring-up that fails with `error`, and nothing else on the connection.
  void connectFails(Client& client, const std::string& error) {
    ASSERT_TRUE(client.send(connectRequest("f")));
    EXPECT_EQ(client.readLine(), event("connecting"));
    nlohmann::ordered_json reason = {
        {"type", "stateChanged"}, {"vpn_state", "disconnected"}, {"reason", error}};
    EXPECT_EQ(client.readLine(30s), reason.dump());
    nlohmann::ordered_json response = {{"type", "response"},
                                       {"id", "f"},
                                       {"success", false},
                                       {"error", error},
                                       {"vpn_state", "disconnected"}};
    EXPECT_EQ(client.readLine(), response.dump());
  }
};

TEST_F(TunnelTest, ConnectAndDisconnectWithTwoClients) {
  Client a, b;
  ASSERT_TRUE(eventually([&] { return logCount("[Server] Client connected:") == 2; }));
  ASSERT_TRUE(b.joined());
  connectOk(a, "3");
  // The other client sees the events but not the response.
  EXPECT_EQ(b.readLine(), event("connecting"));
  EXPECT_EQ(b.readLine(), event("connected"));
  EXPECT_EQ(b.readLine(300ms), std::nullopt);

  EXPECT_EQ(calls(), bringUpCalls());
  // The interface was probed until tun2socks had made it, and only then given its address.
  const auto all = sim_.calls();
  const auto probe = std::find(all.begin(), all.end(), Call{"ifconfig", "utun99"});
  EXPECT_LT(probe, std::find(all.begin(), all.end(), bringUpCalls()[4]));
  EXPECT_GT(probe, std::find(all.begin(), all.end(), bringUpCalls()[2]));
  EXPECT_TRUE(logHas("[Server] Connect request: server_ip=203.0.113.7 gateway=192.168.1.1\n"));
  EXPECT_TRUE(logHas("[VPN] xray started (pid=" + std::to_string(loggedPid("xray")) + ")\n"));
  EXPECT_TRUE(logHas("[VPN] SOCKS5 port ready\n"));
  EXPECT_TRUE(logHas("[VPN] tun2socks started (pid=" + std::to_string(loggedPid("tun2socks")) + ")\n"));
  EXPECT_TRUE(logHas("[VPN] utun99 interface ready\n"));
  EXPECT_TRUE(logHas("[VPN] Routes configured\n"));
  EXPECT_EQ(sim_.running("xray"), std::vector<int>{loggedPid("xray")});
  EXPECT_EQ(sim_.running("tun2socks"), std::vector<int>{loggedPid("tun2socks")});

  // The state as a status request reads it, and a refused second connect.
  ASSERT_TRUE(b.send(R"({"type":"status","id":"s"})"));
  // Whole seconds since "connected", left out while under one; a busy machine may take a second or
  // two to get here.
  auto status = nlohmann::json::parse(b.readLine().value_or("{}"));
  EXPECT_LE(status.value("duration", 0), 2);
  status.erase("duration");
  EXPECT_EQ(status,
            nlohmann::json::parse(R"({"type":"response","id":"s","success":true,"vpn_state":"connected"})"));
  ASSERT_TRUE(b.send(connectRequest("again")));
  EXPECT_EQ(
      b.readLine(),
      R"({"type":"response","id":"again","success":false,"error":"already connected","vpn_state":"disconnected"})");

  const size_t before = sim_.calls().size();
  disconnectOk(b, "4");
  EXPECT_EQ(a.readLine(), event("disconnecting"));
  EXPECT_EQ(a.readLine(), event("disconnected"));
  EXPECT_EQ(a.readLine(300ms), std::nullopt);
  const auto after = sim_.calls();
  EXPECT_EQ(std::vector<Call>(after.begin() + static_cast<long>(before), after.end()), teardownCalls());
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty() && sim_.running("tun2socks").empty(); }));
  EXPECT_FALSE(sim_.interfaceExists("utun99"));
  // The killed programs were reaped.
  EXPECT_TRUE(eventually([&] { return zombieChildren().empty(); })) << zombieChildren().size();

  // A second disconnect finds nothing to do.
  ASSERT_TRUE(a.send(R"({"type":"disconnect","id":"5"})"));
  EXPECT_EQ(a.readLine(), R"({"type":"response","id":"5","success":true,"vpn_state":"disconnected"})");
  EXPECT_EQ(sim_.calls().size(), after.size());
}

TEST_F(TunnelTest, ConfigurationFileIsSortedIndentedAndPrivate) {
  // An earlier file readable by everyone must end up private too.
  std::ofstream(binDir_ / "vless-config.json") << "old";
  ::chmod((binDir_ / "vless-config.json").c_str(), 0644);
  Client client;
  auto config = appConfig();
  config["outbounds"][0]["streamSettings"]["realitySettings"]["serverName"] = "<a&b>";
  ASSERT_TRUE(client.send(
      R"({"type":"connect","id":"1","server_ip":"203.0.113.7","gateway":"192.168.1.1","config":)" +
      config.dump() + "}"));
  EXPECT_EQ(client.readLine(), event("connecting"));
  EXPECT_EQ(client.readLine(30s), event("connected"));
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"1","success":true,"vpn_state":"connected"})");
  EXPECT_EQ(readFile(binDir_ / "vless-config.json"),
            R"({
  "inbounds": [
    {
      "listen": "127.0.0.1",
      "port": 10808,
      "protocol": "socks",
      "settings": {
        "udp": true
      },
      "sniffing": {
        "destOverride": [
          "http",
          "tls"
        ],
        "enabled": true
      }
    }
  ],
  "log": {
    "loglevel": "warning"
  },
  "outbounds": [
    {
      "protocol": "vless",
      "settings": {
        "vnext": [
          {
            "address": "vpn.example.net",
            "port": 443,
            "users": [
              {
                "encryption": "none",
                "flow": "xtls-rprx-vision",
                "id": "d342d11e-d424-4583-b36e-524ab1f0afa4"
              }
            ]
          }
        ]
      },
      "streamSettings": {
        "network": "tcp",
        "realitySettings": {
          "fingerprint": "chrome",
          "publicKey": "Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw",
          "serverName": "\u003ca\u0026b\u003e",
          "shortId": "6ba85179"
        },
        "security": "reality"
      },
      "tag": "proxy"
    },
    {
      "protocol": "freedom",
      "tag": "direct"
    }
  ]
})");
  struct stat st {};
  ASSERT_EQ(::stat((binDir_ / "vless-config.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  disconnectOk(client);
}

TEST_F(TunnelTest, MissingXrayFailsAndTheTeardownStillRuns) {
  fs::remove(binDir_ / "xray");
  Client client;
  connectFails(client, "start xray: " + (binDir_ / "xray").string() + ": No such file or directory");
  EXPECT_EQ(calls(), concat<Call>({{"pkill", "-f", "xray"}, {"pkill", "-f", "tun2socks"}}, teardownCalls()));
  // A failed bring-up leaves the daemon ready for the next one.
  fs::create_symlink(sim::SimPlatform::binDir() / "xray", binDir_ / "xray");
  connectOk(client, "next");
  disconnectOk(client);
}

// Whoever listens on the proxy port would get every connection tun2socks carries, in clear.
TEST_F(TunnelTest, AProxyPortHeldBeforeTheStartFailsBeforeAnythingStarts) {
  Stranger stranger;
  ASSERT_TRUE(stranger.listening());
  Client client;
  connectFails(client, "socks port: 127.0.0.1:10808 is held by another program");
  // No program started and no route added: only the removal of earlier instances, then the teardown.
  EXPECT_EQ(calls(), concat<Call>({{"pkill", "-f", "xray"}, {"pkill", "-f", "tun2socks"}}, teardownCalls()));
  EXPECT_FALSE(logHas("[VPN] xray started"));
}

TEST_F(TunnelTest, AProxyPortAnsweredByAnotherProgramThanOurXrayFailsAndTearsDown) {
  // Our xray runs but never gets the port; a stranger takes it once xray has started.
  sim_.setFlag("xray_no_listen");
  Client client;
  ASSERT_TRUE(client.send(connectRequest("f")));
  EXPECT_EQ(client.readLine(), event("connecting"));
  ASSERT_TRUE(eventually([&] { return logHas("[VPN] xray started"); }, 30s));
  Stranger stranger;
  ASSERT_TRUE(stranger.listening());
  const std::string error = "socks port: 127.0.0.1:10808 is held by another program";
  nlohmann::ordered_json reason = {
      {"type", "stateChanged"}, {"vpn_state", "disconnected"}, {"reason", error}};
  EXPECT_EQ(client.readLine(30s), reason.dump());
  EXPECT_EQ(nlohmann::json::parse(client.readLine().value_or("{}")).value("error", ""), error);
  EXPECT_FALSE(logHas("[VPN] SOCKS5 port ready"));
  // xray records its own start once it runs, which on a busy machine can come after the teardown's
  // first commands: it must be there once, and the daemon's commands in their order.
  auto seen = calls();
  const Call xray{"xray", "run", "-c", (binDir_ / "vless-config.json").string()};
  EXPECT_EQ(std::erase(seen, xray), 1u);
  EXPECT_EQ(seen, concat<Call>({{"pkill", "-f", "xray"}, {"pkill", "-f", "tun2socks"}}, teardownCalls()));
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty(); }));
}

TEST_F(TunnelTest, BringUpFailuresReportTheirStep) {
  Client client;
  {
    SCOPED_TRACE("config file not writable");
    fs::create_directories(binDir_ / "vless-config.json");
    connectFails(client,
                 "write config: replace " + (binDir_ / "vless-config.json").string() + ": Is a directory");
    fs::remove(binDir_ / "vless-config.json");
  }
  {
    SCOPED_TRACE("tun2socks missing");
    fs::remove(binDir_ / "tun2socks");
    connectFails(client,
                 "start tun2socks: " + (binDir_ / "tun2socks").string() + ": No such file or directory");
    fs::create_symlink(sim::SimPlatform::binDir() / "tun2socks", binDir_ / "tun2socks");
    EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty(); }));
  }
  {
    SCOPED_TRACE("interface address refused");
    sim_.failOn("ifconfig", "198.18.0.1");
    connectFails(client, "set tun ip: exit status 1");
    sim_.clearFailures();
    EXPECT_TRUE(
        eventually([&] { return sim_.running("xray").empty() && sim_.running("tun2socks").empty(); }));
  }
  EXPECT_EQ(client.readLine(300ms), std::nullopt);
}

TEST_F(TunnelTest, RefusedRouteIsLoggedAndSkipped) {
  sim_.failOn("route", "add -host 8.8.4.4");
  Client client;
  connectOk(client);
  EXPECT_EQ(calls(), bringUpCalls());
  EXPECT_EQ(logCount("(continuing)"), 1u);
  EXPECT_TRUE(
      logHas("[VPN] route [-n add -host 8.8.4.4 192.168.1.1]: exit status 1: route: simulated failure (continuing)\n"))
      << log();
  EXPECT_TRUE(logHas("[VPN] Routes configured\n"));
  disconnectOk(client);
}

TEST_F(TunnelTest, InterfaceLeftByAnotherProgramIsReadyAtOnce) {
  sim_.addInterface("utun99");
  sim_.setFlag("tun2socks_no_device");
  Client client;
  connectOk(client);
  EXPECT_EQ(sim_.calls("ifconfig").front(), (Call{"ifconfig", "utun99"}));
  EXPECT_EQ(sim_.calls("ifconfig").size(), 2u);
  disconnectOk(client);
}

TEST_F(TunnelTest, DisconnectWhileConnectingTearsDownAtOnce) {
  Client client;
  ASSERT_TRUE(client.send(connectRequest("c")));
  EXPECT_EQ(client.readLine(), event("connecting"));
  ASSERT_TRUE(client.send(R"({"type":"disconnect","id":"d"})"));
  EXPECT_EQ(client.readLine(), event("disconnecting"));
  EXPECT_EQ(client.readLine(), event("disconnected"));
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"d","success":true,"vpn_state":"disconnected"})");

  // The bring-up was not interrupted; its outcome comes when it ends, the event before the response.
  const auto last = client.readLine(40s);
  ASSERT_TRUE(last);
  const auto response = client.readLine();
  ASSERT_TRUE(response);
  const auto answer = nlohmann::json::parse(*response);
  EXPECT_EQ(answer["id"], "c");
  if (answer["success"] == true) {
    EXPECT_EQ(*last, event("connected"));
    disconnectOk(client);
  } else {
    EXPECT_EQ(nlohmann::json::parse(*last)["reason"], answer["error"]);
  }
}

TEST_F(TunnelTest, OverlappingConnectsAcceptOnlyOne) {
  Client client;
  ASSERT_TRUE(client.send(connectRequest("1")));
  ASSERT_TRUE(client.send(connectRequest("2")));
  ASSERT_TRUE(client.send(R"({"type":"ping","id":"p"})"));
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    auto line = client.readLine(30s);
    ASSERT_TRUE(line);
    lines.push_back(*line);
  }
  // The refusal and the ping come at once, before the accepted connect ends.
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const std::string refusedOne =
      R"({"type":"response","id":"1","success":false,"error":"already connecting","vpn_state":"disconnected"})";
  const std::string refusedTwo =
      R"({"type":"response","id":"2","success":false,"error":"already connecting","vpn_state":"disconnected"})";
  const bool firstWon = at(refusedTwo) < 5;
  const std::string winner = firstWon ? "1" : "2";
  EXPECT_LT(at(firstWon ? refusedTwo : refusedOne), at(event("connected")));
  EXPECT_LT(at(R"({"type":"response","id":"p","success":true})"), at(event("connected")));
  EXPECT_EQ(lines[3], event("connected"));
  EXPECT_EQ(lines[4],
            R"({"type":"response","id":")" + winner + R"(","success":true,"vpn_state":"connected"})");
  disconnectOk(client);
}

TEST_F(TunnelTest, SigtermWhileConnectedTearsDownAndTellsEveryClient) {
  Client a, b;
  ASSERT_TRUE(b.joined());
  connectOk(a);
  EXPECT_EQ(b.readLine(), event("connecting"));
  EXPECT_EQ(b.readLine(), event("connected"));
  const size_t before = sim_.calls().size();
  EXPECT_EQ(stop(SIGTERM), 0);
  for (Client* c : {&a, &b}) {
    EXPECT_EQ(c->readLine(), event("disconnecting"));
    EXPECT_EQ(c->readLine(), event("disconnected"));
    EXPECT_TRUE(c->closedByPeer());
  }
  EXPECT_TRUE(logHas("[Main] Received signal: terminated, shutting down\n"));
  const auto all = sim_.calls();
  EXPECT_EQ(std::vector<Call>(all.begin() + static_cast<long>(before), all.end()), teardownCalls());
  EXPECT_TRUE(eventually([&] { return sim_.running("xray").empty() && sim_.running("tun2socks").empty(); }));
}

TEST_F(TunnelTest, RequesterGoneBeforeTheEndStillBringsUpForTheOthers) {
  Client watcher;
  ASSERT_TRUE(watcher.joined());
  {
    Client requester;
    ASSERT_TRUE(requester.send(connectRequest("gone")));
    EXPECT_EQ(requester.readLine(), event("connecting"));
  }
  EXPECT_EQ(watcher.readLine(), event("connecting"));
  EXPECT_EQ(watcher.readLine(30s), event("connected"));
  EXPECT_EQ(watcher.readLine(300ms), std::nullopt);
  disconnectOk(watcher);
}

}  // namespace
}  // namespace daemon_test
