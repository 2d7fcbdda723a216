// The control protocol as a client sees it, byte for byte, against the real daemon binary.
#include "daemon_fixture.h"

namespace daemon_test {
namespace {

using ProtocolTest = RunningDaemonTest;

struct Exchange {
  std::string request;
  std::string response;
};

TEST_F(ProtocolTest, AnswersEachLineExactly) {
  const std::vector<Exchange> table = {
      {R"({"type":"ping","id":"7"})", R"({"type":"response","id":"7","success":true})"},
      {R"({"type":"ping"})", R"({"type":"response","success":true})"},
      {R"({"TYPE":"ping","Id":"4"})", R"({"type":"response","id":"4","success":true})"},
      {R"({"type":"PING","id":"4"})",
       R"({"type":"response","id":"4","success":false,"error":"unknown command: PING"})"},
      {R"({"type":"","id":"5"})",
       R"({"type":"response","id":"5","success":false,"error":"unknown command: "})"},
      {R"({"id":"6"})", R"({"type":"response","id":"6","success":false,"error":"unknown command: "})"},
      {R"({"type":"status","id":"2"})",
       R"({"type":"response","id":"2","success":true,"vpn_state":"disconnected"})"},
      {R"({"id":"8","extra":[1,{"a":null}],"type":"ping"})",
       R"({"type":"response","id":"8","success":true})"},
      {R"({"type":"ping","id":null,"config":null,"server_ip":null})",
       R"({"type":"response","success":true})"},
      {R"({"type":"ping","id":"<a&b>"})",
       R"({"type":"response","id":"\u003ca\u0026b\u003e","success":true})"},
      {R"({"type":"ping","id":"line\nbreak \"q\" \u00e9"})",
       "{\"type\":\"response\",\"id\":\"line\\nbreak \\\"q\\\" \xc3\xa9\",\"success\":true}"},
      {"null", R"({"type":"response","success":false,"error":"unknown command: "})"},
      {R"({"type":"disconnect","id":"d1"})",
       R"({"type":"response","id":"d1","success":true,"vpn_state":"disconnected"})"},
      {connectRequest("c1", "10.0.0.300"),
       R"({"type":"response","id":"c1","success":false,"error":"invalid server_ip \"10.0.0.300\": not a dotted-decimal IPv4 address","vpn_state":"disconnected"})"},
      {connectRequest("c2", "203.0.113.7", "-n"),
       R"({"type":"response","id":"c2","success":false,"error":"invalid gateway \"-n\": not a dotted-decimal IPv4 address","vpn_state":"disconnected"})"},
      {R"({"type":"connect","id":"c3"})",
       R"({"type":"response","id":"c3","success":false,"error":"invalid server_ip \"\": not a dotted-decimal IPv4 address","vpn_state":"disconnected"})"},
  };
  Client client;
  for (const auto& [request, response] : table) {
    SCOPED_TRACE(request);
    ASSERT_TRUE(client.send(request));
    EXPECT_EQ(client.readLine(), response);
  }
  // None of these changed the state or ran a command.
  EXPECT_EQ(client.readLine(300ms), std::nullopt);
  EXPECT_TRUE(sim_.calls().empty());
}

struct Undecodable {
  std::string request;
  std::string id;  // expected in the response; empty: no id
};

TEST_F(ProtocolTest, UndecodableLinesAreAnsweredAndTheConnectionStays) {
  const std::vector<Undecodable> table = {
      {"   ", ""},
      {"{bad", ""},
      {R"({"type":"ping","id":"9"} trailing)", ""},
      {R"(["ping"])", ""},
      {R"("ping")", ""},
      {R"({"type":"ping","id":5})", ""},
      {R"({"type":7,"id":"10"})", "10"},
      {R"({"type":"connect","id":"11","config":"not an object"})", "11"},
      {R"({"type":"connect","config":[],"ID":"12"})", "12"},
      {R"({"type":"connect","id":"13","server_ip":203})", "13"},
      {R"({"type":"connect","id":"14","Gateway":true})", "14"},
      {std::string(2000, '[') + std::string(2000, ']'), ""},
      // Too deep to be decoded at all, so without its id.
      {R"({"id":"15","config":)" + std::string(5000, '[') + std::string(5000, ']') + "}", ""},
  };
  Client client;
  for (const auto& [request, id] : table) {
    SCOPED_TRACE(request.substr(0, 80));
    ASSERT_TRUE(client.send(request));
    const auto line = client.readLine();
    ASSERT_TRUE(line);
    const auto response = nlohmann::json::parse(*line);
    EXPECT_EQ(response.value("id", ""), id);
    EXPECT_EQ(response["success"], false);
    EXPECT_EQ(response["error"].get<std::string>().rfind("invalid json: ", 0), 0u) << *line;
    EXPECT_FALSE(response.contains("vpn_state"));
  }
  ASSERT_TRUE(client.send(R"({"type":"ping","id":"after"})"));
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"after","success":true})");
}

TEST_F(ProtocolTest, InvalidUtf8InAnAnswerIsReplaced) {
  // The parser quotes the offending bytes in its description; the answer must still be valid UTF-8.
  Client client;
  ASSERT_TRUE(client.send("{\"type\":\"\xff\xfe\"}"));
  const auto line = client.readLine();
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("\xef\xbf\xbd"), std::string::npos) << *line;
  EXPECT_EQ(line->find('\xff'), std::string::npos);
  EXPECT_TRUE(nlohmann::json::accept(*line));
}

TEST_F(ProtocolTest, FramingDropsCarriageReturnsSkipsEmptyLinesAndReadsTheLastLine) {
  Client client;
  // Split across writes, with CR LF, empty lines (also after a dropped CR) and a final line without
  // line feed before the client closes its side.
  ASSERT_TRUE(client.sendRaw("{\"type\":\"ping\",\"id\":\"a\"}\r\n\n\r\n{\"type\":\"pi"));
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(client.sendRaw("ng\",\"id\":\"b\"}\n\n{\"type\":\"ping\",\"id\":\"c\"}\r"));
  client.shutdownWrite();
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"a","success":true})");
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"b","success":true})");
  EXPECT_EQ(client.readLine(), R"({"type":"response","id":"c","success":true})");
  EXPECT_TRUE(client.closedByPeer());
}

// {"type":"ping","id":"big","pad":"xxx…"} of exactly `size` bytes.
std::string paddedPing(size_t size) {
  const std::string head = R"({"type":"ping","id":"big","pad":")";
  const std::string tail = R"("})";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST_F(ProtocolTest, LongestLineIsAnsweredOneMoreByteClosesTheConnection) {
  {
    Client client;
    ASSERT_TRUE(client.send(paddedPing(1'048'575)));
    EXPECT_EQ(client.readLine(), R"({"type":"response","id":"big","success":true})");
    // With a carriage return the same line is one byte too long.
    ASSERT_TRUE(client.sendRaw(paddedPing(1'048'575) + "\r\n"));
    EXPECT_TRUE(client.closedByPeer());
  }
  {
    Client client;
    ASSERT_TRUE(client.send(paddedPing(1'048'576)));
    EXPECT_TRUE(client.closedByPeer());
  }
  {
    // A too-long line that is never ended is dropped too, even when the client closes its side.
    Client client;
    client.sendRaw(std::string(1'048'576, ' '));
    client.shutdownWrite();
    EXPECT_TRUE(client.closedByPeer());
  }
  ASSERT_TRUE(eventually([&] { return logCount("[Server] Client disconnected: ") == 3; })) << log();
  Client after;
  ASSERT_TRUE(after.send(R"({"type":"ping","id":"1"})"));
  EXPECT_EQ(after.readLine(), R"({"type":"response","id":"1","success":true})");
}

TEST_F(ProtocolTest, ProbeConnectionLogsOneConnectAndOneDisconnectOrNothing) {
  // A probe still there when the daemon looks up its owner is served like any client; one that has
  // already gone is closed without a word, as who it was can no longer be told.
  { Client probe; }
  Client after;  // accepted after the probe, so once it is answered the probe has been dealt with
  ASSERT_TRUE(after.joined());
  ASSERT_TRUE(eventually([&] {
    return logCount("[Server] Client disconnected: 127.0.0.1:") + 1 ==
           logCount("[Server] Client connected: 127.0.0.1:");
  })) << log();
  EXPECT_LE(logCount("[Server] Client connected: 127.0.0.1:"), 2u);
  EXPECT_FALSE(logHas("Client refused")) << log();
  const std::string all = log();
  std::smatch connected, disconnected;
  if (std::regex_search(all, disconnected, std::regex(R"(Client disconnected: (127\.0\.0\.1:\d+))"))) {
    ASSERT_TRUE(std::regex_search(all, connected, std::regex(R"(Client connected: (127\.0\.0\.1:\d+))")));
    EXPECT_EQ(connected[1], disconnected[1]);
  }
}

TEST_F(ProtocolTest, ClientsAreServedAtTheSameTime) {
  // A client that sends half a line must not hold up another.
  Client slow;
  ASSERT_TRUE(slow.sendRaw(R"({"type":"ping",)"));
  Client fast;
  ASSERT_TRUE(fast.send(R"({"type":"ping","id":"f"})"));
  EXPECT_EQ(fast.readLine(), R"({"type":"response","id":"f","success":true})");
  ASSERT_TRUE(slow.send(R"("id":"s"})"));
  EXPECT_EQ(slow.readLine(), R"({"type":"response","id":"s","success":true})");
}

TEST_F(ProtocolTest, ClientTextCannotForgeLogEntries) {
  Client client;
  ASSERT_TRUE(client.send(
      R"({"type":"connect","id":"x","server_ip":"1.2.3.4\n2030/01/01 00:00:00 main.cpp:1: [Main] forged","gateway":"5.6.7.8"})"));
  ASSERT_TRUE(client.readLine());
  EXPECT_TRUE(
      logHas("[Server] Connect request: server_ip=1.2.3.4\\n2030/01/01 00:00:00 main.cpp:1: [Main] forged "
             "gateway=5.6.7.8\n"))
      << log();
  EXPECT_FALSE(std::regex_search(log(), std::regex("(^|\n)2030/")));
}

}  // namespace
}  // namespace daemon_test
