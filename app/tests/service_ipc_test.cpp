/*
 * Tests ServiceIpc, a client that exchanges newline-ended JSON lines with a daemon over loopback
 * TCP, against a FakeDaemon whose side the tests drive with send, respond and closeNewest. The
 * fixture keeps one client in ipc, appends every event the client emits to events, and captures
 * its log lines through LogCapture. Since the client does all its work in the Qt event loop, each
 * test waits with QCoro::waitFor or QTest::qWaitFor rather than checking at once. sync() is the
 * barrier: a marker line sent after the lines under test proves everything earlier has been
 * handled, and that is how checks that something did not happen are made.
 */
#include "services/service_ipc.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <memory>
#include <vector>

#include "fake_daemon.h"
#include "foreign_listener.h"
#include "log_capture.h"
#include "silent_endpoint.h"
#include "task_outcome.h"
#include "test_owner.h"

using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// The client posts this event by itself when an established connection ends. Tests compare its
// dump() text, so key order matters as much as content.
const char* const kLostConnectionEvent =
    R"({"type":"stateChanged","vpn_state":"disconnected","reason":"service_disconnected"})";

// A port on 127.0.0.1 where nothing listens (taken from the system and given back at once).
quint16 freePort() {
  // Port 0 lets the system choose a free port. The server is destroyed on return, so connecting
  // there is refused at once rather than left unanswered.
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// Processes events for a while, for checks that something does NOT happen.
void settle(std::chrono::milliseconds time = 100ms) { QTest::qWait(int(time.count())); }

class ServiceIpcTest : public ::testing::Test {
 protected:
  // Only the reconnect unit shrinks, to 20 ms, so reconnects after a drop come quickly. The
  // connect and command time-outs keep their defaults.
  static ServiceIpc::Timing fastReconnects() {
    ServiceIpc::Timing timing;
    timing.reconnectUnit = 20ms;
    return timing;
  }

  // A port of 0 means the fixture's FakeDaemon. Assigning ipc destroys any earlier client first.
  void makeClient(ServiceIpc::Timing timing = fastReconnects(), quint16 port = 0) {
    ipc = std::make_unique<ServiceIpc>(QHostAddress(QHostAddress::LocalHost), port ? port : daemon.port(),
                                       timing, ownedByThisUser());
    QObject::connect(ipc.get(), &ServiceIpc::events,
                     [this](const ordered_json& event) { events.push_back(event); });
  }

  // A client is made only if none exists, so a test can call makeClient with its own Timing first.
  // It then waits on both sides: the client reports success and the daemon has accepted exactly
  // one connection.
  void connectClient() {
    if (!ipc) makeClient();
    ASSERT_TRUE(QCoro::waitFor(ipc->connect()));
    ASSERT_TRUE(daemon.waitForConnections(1));
  }

  // Sends a line that the client posts as an event and waits until it has arrived, so everything
  // sent before it has been handled.
  void sync() {
    daemon.send(R"({"type":"sync"})"
                "\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !events.empty() && events.back().dump() == R"({"type":"sync"})"; }, 5000));
    // Removing the marker leaves events holding only what the test's own lines produced.
    events.pop_back();
  }

  FakeDaemon daemon;
  LogCapture log;
  std::unique_ptr<ServiceIpc> ipc;
  std::vector<ordered_json> events;
};

// Ids are decimal strings counted from 1 and written after every other key. The counter outlives a
// reconnection, so the first command on the new socket is sent with id 3.
TEST_F(ServiceIpcTest, CommandsCarryGrowingIdsAsTheLastKeyAcrossReconnections) {
  connectClient();
  EXPECT_EQ(log.lines(), QStringList{"[IPC] Connected to daemon"});

  auto disconnect = ipc->vpnDisconnect();
  ASSERT_TRUE(daemon.waitForRequests(1));
  // received(n) is the raw text read on the daemon's n-th connection, so each request must arrive
  // as one compact line.
  EXPECT_EQ(daemon.received(0), R"({"type":"disconnect","id":"1"})"
                                "\n");
  daemon.respond(daemon.requests()[0], {{"success", true}, {"vpn_state", "disconnected"}});
  const auto first = finish(std::move(disconnect));
  ASSERT_TRUE(first.response) << first.failure.toStdString();
  EXPECT_EQ(first.response->dump(),
            R"({"type":"response","id":"1","success":true,"vpn_state":"disconnected"})");

  const ordered_json config = {{"log", {{"loglevel", "warning"}}}, {"inbounds", ordered_json::array()}};
  auto connect = ipc->vpnConnect(config, QStringLiteral("192.0.2.10"), QStringLiteral("192.168.1.1"));
  ASSERT_TRUE(daemon.waitForRequests(2));
  // Both requests share connection 0, so the first line is skipped up to its newline. The config
  // is sent with its key order unchanged.
  EXPECT_EQ(daemon.received(0).mid(daemon.received(0).indexOf('\n') + 1),
            R"({"type":"connect","config":{"log":{"loglevel":"warning"},"inbounds":[]},)"
            R"("server_ip":"192.0.2.10","gateway":"192.168.1.1","id":"2"})"
            "\n");
  // Judging the response is the caller's business: a failed one is still a response.
  daemon.respond(daemon.requests()[1], {{"success", false}, {"error", "already connected"}});
  const auto second = finish(std::move(connect));
  ASSERT_TRUE(second.response);
  EXPECT_EQ(second.response->at("error"), "already connected");

  // Dropping the daemon's end starts the client's own reconnect. Waiting for the second
  // "Connected" log line means the new socket is ready before the next command is sent.
  daemon.closeNewest();
  ASSERT_TRUE(daemon.waitForConnections(2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.linesStartingWith("[IPC] Connected").size() == 2; }, 5000));
  auto afterReconnect = ipc->sendCommand({{"type", "status"}});
  ASSERT_TRUE(daemon.waitForRequests(3));
  EXPECT_EQ(daemon.received(1), R"({"type":"status","id":"3"})"
                                "\n");
  daemon.respond(daemon.requests()[2], {{"success", true}});
  EXPECT_TRUE(finish(std::move(afterReconnect)).response);
}

// Without a connection the command fails before an id is taken, so the first command after
// connecting still carries "1".
TEST_F(ServiceIpcTest, ACommandWithoutAConnectionFailsAtOnceAndUsesNoId) {
  makeClient();
  EXPECT_EQ(finish(ipc->vpnDisconnect()).failure, "Bad state: Not connected to daemon");

  connectClient();
  auto command = ipc->vpnDisconnect();
  ASSERT_TRUE(daemon.waitForRequests(1));
  EXPECT_EQ(daemon.requests()[0].at("id"), "1");
  daemon.respond(daemon.requests()[0]);
  EXPECT_TRUE(finish(std::move(command)).response);
}

TEST_F(ServiceIpcTest, ResponsesAreMatchedByIdAndOthersDropped) {
  connectClient();
  // Both commands are in flight at the same time; they are answered in reverse order below to show
  // that matching goes by id rather than by arrival.
  auto first = ipc->sendCommand({{"type", "connect"}});
  auto second = ipc->sendCommand({{"type", "status"}});
  ASSERT_TRUE(daemon.waitForRequests(2));

  // Responses nobody waits for, or without an id, go nowhere: no event, no log line.
  daemon.send(R"({"type":"response","id":"99","success":true})"
              "\n"
              R"({"type":"response","success":true})"
              "\n"
              R"({"type":"response","id":null,"success":true})"
              "\n");
  daemon.respond(daemon.requests()[1], {{"vpn_state", "connecting"}});
  daemon.respond(daemon.requests()[0], {{"vpn_state", "connected"}});

  const auto secondOutcome = finish(std::move(second));
  const auto firstOutcome = finish(std::move(first));
  ASSERT_TRUE(firstOutcome.response && secondOutcome.response);
  EXPECT_EQ(firstOutcome.response->at("vpn_state"), "connected");
  EXPECT_EQ(secondOutcome.response->at("vpn_state"), "connecting");
  // sync() guarantees the three stray responses were read before asserting that none of them made
  // an event or a log line.
  sync();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(log.lines(), QStringList{"[IPC] Connected to daemon"});
}

// Writes the response or the Failure text into the same list the test's event listener fills, so
// one vector shows the order of events and the outcome.
QCoro::Task<> recordResponse(ServiceIpc* ipc, std::vector<std::string>* seen) {
  try {
    ordered_json command = {{"type", "connect"}};
    const auto response = co_await ipc->sendCommand(std::move(command));
    seen->push_back("response " + response.at("vpn_state").get<std::string>());
  } catch (const Failure& failure) {
    seen->push_back("failure " + failure.text().toStdString());
  }
}

TEST_F(ServiceIpcTest, EventsReachListenersBeforeTheResponseThatFollowsThem) {
  connectClient();
  std::vector<std::string> seen;
  QObject::connect(ipc.get(), &ServiceIpc::events, [&](const ordered_json& event) {
    seen.push_back("event " + event.value("vpn_state", std::string()));
  });
  auto task = recordResponse(ipc.get(), &seen);
  ASSERT_TRUE(daemon.waitForRequests(1));

  // One write, so the three lines are read in one go.
  daemon.send(R"({"type":"stateChanged","vpn_state":"connecting"})"
              "\n"
              R"({"type":"stateChanged","vpn_state":"connected"})"
              "\n"
              R"({"type":"response","id":"1","success":true,"vpn_state":"connected"})"
              "\n"
              R"({"type":"stateChanged","vpn_state":"disconnecting"})"
              "\n");
  // Even once the bytes are read, events are queued for a later loop turn, so nothing can be
  // recorded while send() returns.
  EXPECT_TRUE(seen.empty()) << "events are delivered one turn of the event loop later";
  QCoro::waitFor(std::move(task));
  // The response resumes the coroutine, but the disconnecting event that follows it still needs a
  // loop turn before it shows up.
  settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"event connecting", "event connected", "response connected",
                                            "event disconnecting"}));
}

TEST_F(ServiceIpcTest, ALostConnectionFailsWaitersAfterTheEventsBeforeIt) {
  connectClient();
  std::vector<std::string> seen;
  QObject::connect(ipc.get(), &ServiceIpc::events, [&](const ordered_json& event) {
    seen.push_back("event " + event.value("vpn_state", std::string()) + " " +
                   event.value("reason", std::string()));
  });
  auto task = recordResponse(ipc.get(), &seen);
  ASSERT_TRUE(daemon.waitForRequests(1));

  daemon.send(R"({"type":"stateChanged","vpn_state":"connecting"})"
              "\n");
  // The command is still unanswered when the socket closes. Its waiter fails after the earlier
  // connecting event is delivered, and the lost-connection event comes last.
  daemon.closeNewest();
  QCoro::waitFor(std::move(task));
  settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"event connecting ", "failure Bad state: Connection lost",
                                            "event disconnected service_disconnected"}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].dump(), kLostConnectionEvent);  // keys in this order
  EXPECT_EQ(log.linesStartingWith("[IPC] Socket"), QStringList{"[IPC] Socket closed"});

  // It reconnects by itself.
  ASSERT_TRUE(daemon.waitForConnections(2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.linesStartingWith("[IPC] Connected").size() == 2; }, 5000));
}

// posted means the line is emitted unchanged as an event. Otherwise exactly one "Parse error" log
// line appears and no event does.
struct LineCase {
  std::string line;
  bool posted;  // else logged as a parse error
};

// Gives text repeated times times; zero or a negative count gives an empty string.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST_F(ServiceIpcTest, UnusableLinesAreLoggedAndTheConnectionStaysOpen) {
  // The rejected cases are a top level that is not an object, malformed text, a type that is not a
  // string, or a response whose id is not a string. In each bound pair the second line differs
  // from the first by one nesting level or one number. With 63 brackets inside the object the
  // depth is 64, which is accepted; 64 brackets make 65.
  const LineCase cases[] = {
      {"[1,2]", false},
      {"null", false},
      {"   ", false},
      {"\"text\"", false},
      {"{not json", false},
      {R"({"a":1} {"b":2})", false},
      {R"({"type":5})", false},
      {R"({"type":["stateChanged"]})", false},
      {R"({"type":"response","id":7})", false},
      {R"({"vpn_state":"connected"})", true},  // no type: still an event
      {R"({"type":null,"vpn_state":"connected"})", true},
      {R"({"type":"Response","id":"1"})", true},  // compared exactly
      {R"({"type":"stateChanged","vpn_state":"connecting","duration":3})", true},
      // The bounds: 64 levels and 4,096 values (the object, its strings, the array and its numbers)
      // are taken, one more of either is not.
      {R"({"type":"deep","x":)" + std::string(63, '[') + std::string(63, ']') + "}", true},
      {R"({"type":"deep","x":)" + std::string(64, '[') + std::string(64, ']') + "}", false},
      {R"({"type":"response","id":"1","error":)" + std::string(500000, '[') + std::string(500000, ']') + "}",
       false},
      {R"({"type":"many","x":[0)" + repeated(",0", 4092) + "]}", true},
      {R"({"type":"many","x":[0)" + repeated(",0", 4093) + "]}", false},
  };
  connectClient();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 80));
    // The log is cleared for every case, so the single parse-error line can be tied to this line
    // alone.
    log.clear();
    daemon.send(QByteArray::fromStdString(c.line) + '\n');
    sync();
    if (c.posted) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0], ordered_json::parse(c.line));
      EXPECT_TRUE(log.lines().isEmpty());
    } else {
      EXPECT_TRUE(events.empty());
      ASSERT_EQ(log.lines().size(), 1);
      EXPECT_TRUE(log.lines()[0].startsWith("[IPC] Parse error: ")) << log.lines()[0].toStdString();
    }
    events.clear();
  }
  // Parse errors never drop the connection: after every case the first connection is still the
  // only one made and it is still open.
  EXPECT_EQ(daemon.connectionCount(), 1);
  EXPECT_EQ(daemon.openConnectionCount(), 1);
}

// The daemon's text reaches the log inert: controls and bidi characters as escapes.
TEST_F(ServiceIpcTest, DaemonTextInTheLogIsEscaped) {
  connectClient();
  log.clear();
  // A string never closed: the parser's error quotes what it read, U+202E, U+009B and DEL.
  daemon.send("{\"type\":\"\xE2\x80\xAE\xC2\x9B\x7F oops\n");
  sync();
  ASSERT_EQ(log.lines().size(), 1);
  const QString line = log.lines()[0];
  EXPECT_TRUE(line.startsWith("[IPC] Parse error: ")) << line.toStdString();
  // The escape is checked in lowercase hex, and the loop makes sure none of the three characters
  // appear raw.
  EXPECT_TRUE(line.contains("\\u202e")) << line.toStdString();
  for (const char16_t raw : {u'\u202E', u'\u009B', u'\u007F'}) EXPECT_FALSE(line.contains(QChar(raw)));
}

// A line may hold 1 MiB. One byte more, even with no line end in sight, ends the connection as a
// read error would, and the client reconnects.
TEST_F(ServiceIpcTest, ALineLongerThanTheLimitEndsTheConnection) {
  connectClient();
  const std::string frame = R"({"type":"big","s":""})";
  // frame is 21 bytes, so the padding fills the line to exactly kMaxLineBytes without its newline.
  // That line is still accepted.
  const std::string largest = R"({"type":"big","s":")" +
                              std::string(Utf8LineReader::kMaxLineBytes - frame.size(), 'a') + R"("})";
  daemon.send(QByteArray::fromStdString(largest) + '\n');
  sync();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at("s").get<std::string>().size(), Utf8LineReader::kMaxLineBytes - frame.size());
  events.clear();

  auto command = ipc->vpnDisconnect();
  ASSERT_TRUE(daemon.waitForRequests(1));
  // kMaxLineBytes + 1 bytes and no newline: the limit is checked while bytes are buffered, not
  // only when a line ends.
  daemon.send(QByteArray(Utf8LineReader::kMaxLineBytes + 1, 'x'));
  EXPECT_EQ(finish(std::move(command)).failure, "Bad state: Connection lost");
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 5000));
  EXPECT_EQ(events[0].dump(), kLostConnectionEvent);
  EXPECT_EQ(log.linesStartingWith("[IPC] Line too long"), QStringList{"[IPC] Line too long"});
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return daemon.connectionCount() == 2 && daemon.openConnectionCount() == 1; }, 5000))
      << "the connection is closed and a new one made";
}

// A listener that does not belong to the daemon's owner is sent nothing: each attempt closes its
// connection at once, shows why, and the next follows with the usual delays.
TEST_F(ServiceIpcTest, AnEndpointOfAnotherOwnerIsSentNothingAndTriedAgain) {
  struct Case {
    const char* name;
    DaemonOwner owner;
  };
  // A uid other than the effective one and an unknown owner are both treated as a foreign
  // endpoint.
  const Case cases[] = {
      {"another uid", [] { return std::optional<uid_t>(geteuid() + 1); }},
      {"owner unknown", [] { return std::optional<uid_t>(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDaemon stranger;
    const QString refusal =
        QStringLiteral("The service on 127.0.0.1:%1 is not the Ostrivel daemon").arg(stranger.port());
    log.clear();
    events.clear();
    ipc = std::make_unique<ServiceIpc>(QHostAddress(QHostAddress::LocalHost), stranger.port(),
                                       fastReconnects(), c.owner);
    QObject::connect(ipc.get(), &ServiceIpc::events,
                     [this](const ordered_json& event) { events.push_back(event); });

    EXPECT_FALSE(QCoro::waitFor(ipc->connect()));
    EXPECT_EQ(ipc->refusal(), refusal);
    EXPECT_EQ(finish(ipc->vpnDisconnect()).failure, "Bad state: Not connected to daemon");
    // Three connections show that retries go on after a refusal. The empty received() texts show
    // that not one byte was written on any of them.
    ASSERT_TRUE(stranger.waitForConnections(3)) << "tried again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return stranger.openConnectionCount() == 0; }, 5000));
    for (qsizetype i = 0; i < stranger.connectionCount(); ++i) EXPECT_TRUE(stranger.received(i).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 3; }, 5000));
    const ordered_json shown = {{"type", "stateChanged"}, {"vpn_state", "disconnected"},
                                {"reason", refusal.toStdString()}};
    // A refusal posts a stateChanged event with the refusal text as its reason instead of
    // kLostConnectionEvent.
    for (const auto& event : events) EXPECT_EQ(event, shown);
    EXPECT_EQ(log.linesStartingWith("[IPC] Connect failed: ").first(), "[IPC] Connect failed: " + refusal);
    EXPECT_TRUE(log.linesStartingWith("[IPC] Connected").isEmpty());
    // Stops the retry loop before the next case replaces ipc and stranger goes out of scope.
    ipc->dispose();
  }
}

// The same with a real program of another user (nobody) on the port: the kernel's tables tell.
TEST_F(ServiceIpcTest, AListenerOfAnotherUserIsSentNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another user";
  ForeignListener stranger;
  ASSERT_TRUE(stranger.listening());
  makeClient(fastReconnects(), stranger.port());
  EXPECT_FALSE(QCoro::waitFor(ipc->connect()));
  // The first attempt must reach the foreign listener without any bytes being written to it.
  EXPECT_EQ(stranger.nextConnectionBytes(), 0);
  EXPECT_EQ(ipc->refusal(),
            QStringLiteral("The service on 127.0.0.1:%1 is not the Ostrivel daemon").arg(stranger.port()));
  EXPECT_EQ(stranger.nextConnectionBytes(), 0) << "the next attempt, too";
  ipc->dispose();
}

TEST_F(ServiceIpcTest, LinesEndAtLfCrlfOrCrAcrossReadsAndTheLastOneAtTheEnd) {
  connectClient();
  const QByteArray accent = "\xC3\xA9";  // é, split between two writes below
  // LF, CRLF and a lone CR all end lines, and the empty lines in between give no event. The CR at
  // the end of the first write followed by an LF at the start of the second gives no extra event.
  // The é is reassembled across two reads, and {"n":6} has no line end but is still parsed when
  // the stream ends.
  const QByteArray writes[] = {
      R"({"n":1})"
      "\r\n"
      R"({"n":2})"
      "\r"
      R"({"n":3})"
      "\n\n\r\n"
      R"({"n":4})"
      "\r",
      "\n"
      R"({"n":5,"s":")" +
          accent.left(1),
      accent.mid(1) + R"("})"
                      "\n"
                      R"({"n":6})",
  };
  for (const auto& bytes : writes) {
    daemon.send(bytes);
    // A pause after each write makes it likely that every write arrives as a separate read.
    settle(20ms);
  }
  daemon.closeNewest();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 7; }, 5000));
  // Events 0 to 5 carry n from 1 to 6, and the seventh is the lost-connection event.
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(events[n - 1].at("n"), n);
  EXPECT_EQ(events[4].at("s"), "\xC3\xA9");
  EXPECT_EQ(events[6].dump(), kLostConnectionEvent);
  EXPECT_TRUE(log.linesStartingWith("[IPC] Parse error").isEmpty());
}

TEST_F(ServiceIpcTest, BytesThatAreNotUtf8AreAReadError) {
  connectClient();
  auto command = ipc->vpnDisconnect();
  ASSERT_TRUE(daemon.waitForRequests(1));
  daemon.send(R"({"type":"stateChanged","vpn_state":"disconnecting"})"
              "\n");
  // The valid event is delivered before the bad bytes are sent, so it is known to arrive before
  // the failure.
  sync();
  daemon.send("{\"type\":\"stateChanged\",\"vpn_state\":\"\xC0\x80\"}\n");

  // Bytes that are not UTF-8 end the connection like a socket error rather than a parse error. The
  // pending command fails, a "Socket error" line is logged instead of "Socket closed", and the
  // client reconnects.
  EXPECT_EQ(finish(std::move(command)).failure, "Bad state: Connection lost");
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));
  EXPECT_EQ(events[0].at("vpn_state"), "disconnecting");
  EXPECT_EQ(events[1].dump(), kLostConnectionEvent);
  ASSERT_EQ(log.linesStartingWith("[IPC] Socket error: ").size(), 1);
  EXPECT_TRUE(log.linesStartingWith("[IPC] Socket closed").isEmpty());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return daemon.openConnectionCount() == 1 && daemon.connectionCount() == 2; }, 5000))
      << "the bad connection is closed and a new one made";
}

TEST_F(ServiceIpcTest, AStreamEndingInsideAUtf8SequenceIsAReadError) {
  connectClient();
  // The stream stops inside a multi-byte sequence. When the daemon closes, the incomplete tail is
  // reported as a socket error instead of being dropped as a partial line.
  daemon.send("{\"s\":\"\xE2\x82");
  settle(20ms);
  daemon.closeNewest();
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 5000));
  EXPECT_EQ(events[0].dump(), kLostConnectionEvent);
  EXPECT_EQ(log.linesStartingWith("[IPC] Socket error: ").size(), 1);
}

TEST_F(ServiceIpcTest, ALateResponseAfterATimeOutIsDroppedSilently) {
  ServiceIpc::Timing timing = fastReconnects();
  timing.commandTimeout = 200ms;
  makeClient(timing);
  connectClient();

  auto command = ipc->vpnDisconnect();
  ASSERT_TRUE(daemon.waitForRequests(1));
  EXPECT_EQ(finish(std::move(command)).failure, "TimeoutException: Command timed out: disconnect");

  log.clear();
  // Id 1 no longer has a waiter, so the late response goes nowhere, just like an unknown id.
  daemon.respond(daemon.requests()[0], {{"success", true}});
  sync();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(log.lines().isEmpty());

  auto next = ipc->vpnDisconnect();  // the connection is still usable
  ASSERT_TRUE(daemon.waitForRequests(2));
  // The timed-out id is not used again: the next command gets 2.
  EXPECT_EQ(daemon.requests()[1].at("id"), "2");
  daemon.respond(daemon.requests()[1]);
  EXPECT_TRUE(finish(std::move(next)).response);
}

TEST_F(ServiceIpcTest, ConnectWhileConnectedKeepsTheOneConnection) {
  connectClient();
  // connect() on a live connection reports true without opening a second socket.
  EXPECT_TRUE(QCoro::waitFor(ipc->connect()));
  settle();
  EXPECT_EQ(daemon.connectionCount(), 1);
  EXPECT_EQ(log.linesStartingWith("[IPC] Connected").size(), 1);
}

QCoro::Task<std::pair<bool, bool>> connectTwiceAtOnce(ServiceIpc* ipc) {
  // Both tasks are created before either is awaited, so the second attempt starts while the first
  // is still pending.
  auto first = ipc->connect();
  auto second = ipc->connect();
  const bool a = co_await std::move(first);
  const bool b = co_await std::move(second);
  co_return std::pair{a, b};
}

TEST_F(ServiceIpcTest, OverlappingAttemptsLeaveOneConnection) {
  makeClient();
  EXPECT_EQ(QCoro::waitFor(connectTwiceAtOnce(ipc.get())), std::pair(true, true));
  // Both attempts reach the daemon and both report true, but only one socket stays open and only
  // one "Connected" line is logged.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return daemon.connectionCount() == 2 && daemon.openConnectionCount() == 1; }, 5000));
  EXPECT_EQ(log.linesStartingWith("[IPC] Connected").size(), 1);

  auto command = ipc->vpnDisconnect();
  ASSERT_TRUE(daemon.waitForRequests(1));
  daemon.respond(daemon.requests()[0]);
  EXPECT_TRUE(finish(std::move(command)).response);
}

TEST_F(ServiceIpcTest, ARefusedConnectionAnswersAtOnce) {
  makeClient(ServiceIpc::Timing{}, freePort());  // the real 3 s connect time-out
  QElapsedTimer elapsed;
  elapsed.start();
  EXPECT_FALSE(QCoro::waitFor(ipc->connect()));
  EXPECT_LT(elapsed.elapsed(), 1500);
  EXPECT_EQ(log.lines(), QStringList{"[IPC] Connect failed: Connection refused"});
  // A plain connect failure posts no event, unlike a refusal on ownership grounds.
  EXPECT_TRUE(events.empty());
}

TEST_F(ServiceIpcTest, AnUnansweredConnectGivesUpAfterItsTimeOut) {
  SilentEndpoint endpoint;
  ServiceIpc::Timing timing;
  timing.connectTimeout = 300ms;
  makeClient(timing, endpoint.port());
  QElapsedTimer elapsed;
  elapsed.start();
  EXPECT_FALSE(QCoro::waitFor(ipc->connect()));
  // Only the lower bound is checked; with a 300 ms time-out, 290 ms allows for timer rounding.
  EXPECT_GE(elapsed.elapsed(), 290);
  EXPECT_EQ(log.lines(), QStringList{"[IPC] Connect failed: Connection timed out"});
}

TEST_F(ServiceIpcTest, ReconnectDelaysDoubleUpToTenUnitsAndStartAgainAfterSuccess) {
  constexpr auto kUnit = 100ms;
  const quint16 port = daemon.port();
  // The daemon keeps its port but refuses connections, so every attempt fails until listen() is
  // called again.
  daemon.stopListening();
  ServiceIpc::Timing timing;
  timing.reconnectUnit = kUnit;
  makeClient(timing, port);

  EXPECT_FALSE(QCoro::waitFor(ipc->connect()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.timesOf("[IPC] Connect failed").size() == 7; }, 10000));
  const auto failures = log.timesOf("[IPC] Connect failed");
  // Seven failures give six gaps: the delay doubles from one unit up to a cap of ten units. For
  // example, the fourth gap of 8 units, 800 ms, must fall between 715 and 980 ms.
  const int expected[] = {1, 2, 4, 8, 10, 10};
  for (int i = 0; i < 6; ++i) {
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(failures[i + 1] - failures[i]);
    const auto want = expected[i] * kUnit;
    SCOPED_TRACE(i);
    EXPECT_GE(gap, want * 9 / 10 - 5ms);
    EXPECT_LE(gap, want * 11 / 10 + 100ms);
  }

  ASSERT_TRUE(daemon.listen());
  ASSERT_TRUE(daemon.waitForConnections(1, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log.linesStartingWith("[IPC] Connected").isEmpty(); }, 5000));
  // After a successful connection the back-off starts again, so the next reconnect comes one unit
  // after the close instead of ten.
  daemon.closeNewest();
  ASSERT_TRUE(daemon.waitForConnections(2, 5000));
  const auto closed = log.timesOf("[IPC] Socket closed");
  ASSERT_EQ(closed.size(), 1u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.timesOf("[IPC] Connected").size() == 2; }, 5000));
  const auto wait =
      std::chrono::duration_cast<std::chrono::milliseconds>(log.timesOf("[IPC] Connected")[1] - closed[0]);
  EXPECT_GE(wait, kUnit * 9 / 10 - 5ms);
  EXPECT_LE(wait, kUnit * 11 / 10 + 100ms);
}

TEST_F(ServiceIpcTest, DisposeFailsWaitersClosesAndStopsReconnecting) {
  connectClient();
  auto command = ipc->vpnConnect(ordered_json::object(), "192.0.2.10", "192.168.1.1");
  ASSERT_TRUE(daemon.waitForRequests(1));

  // Dispose fails the pending command with "Disposed", closes the socket and stops reconnecting.
  // Unlike an ordinary drop, it posts no lost-connection event.
  ipc->dispose();
  EXPECT_EQ(finish(std::move(command)).failure, "Bad state: Disposed");
  EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.openConnectionCount() == 0; }, 5000));
  settle(200ms);  // ten reconnect units
  EXPECT_TRUE(events.empty()) << "no lost-connection event after dispose";
  EXPECT_EQ(daemon.connectionCount(), 1);

  // After dispose, connect() reports false without trying, and commands fail as if the client had
  // never connected.
  EXPECT_FALSE(QCoro::waitFor(ipc->connect()));
  EXPECT_EQ(finish(ipc->vpnDisconnect()).failure, "Bad state: Not connected to daemon");
  settle();
  EXPECT_EQ(daemon.connectionCount(), 1);
}

TEST_F(ServiceIpcTest, DisposeDuringAnAttemptKeepsNoConnection) {
  makeClient();
  auto attempt = ipc->connect();
  // Disposing while an attempt is pending makes that attempt report false, and it leaves no open
  // socket on the daemon.
  ipc->dispose();
  EXPECT_FALSE(QCoro::waitFor(std::move(attempt)));
  settle();
  EXPECT_EQ(daemon.openConnectionCount(), 0);
  EXPECT_TRUE(log.linesStartingWith("[IPC] Connected").isEmpty());
}

TEST_F(ServiceIpcTest, DestroyingTheClientFailsItsWaitersAndAttempts) {
  connectClient();
  auto command = ipc->vpnDisconnect();
  ASSERT_TRUE(daemon.waitForRequests(1));
  // Destroying the client has the same effect on its waiters as dispose. The tasks outlive the
  // client and still complete.
  ipc.reset();
  EXPECT_EQ(finish(std::move(command)).failure, "Bad state: Disposed");

  makeClient();
  auto attempt = ipc->connect();
  ipc.reset();
  EXPECT_FALSE(QCoro::waitFor(std::move(attempt)));
}

TEST_F(ServiceIpcTest, DisposingAClientThatNeverConnectedDoesNothingElse) {
  makeClient();
  // Disposing a client that never connected makes no connection, posts no event and logs nothing.
  ipc->dispose();
  EXPECT_FALSE(QCoro::waitFor(ipc->connect()));
  settle();
  EXPECT_EQ(daemon.connectionCount(), 0);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(log.lines().isEmpty());
}

}  // namespace
