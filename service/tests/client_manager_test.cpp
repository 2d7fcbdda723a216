// Broadcasts and per-connection writes: whole messages, every client, and a bound on a client that
// stopped reading.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "connection.h"
#include "line_reader.h"
#include "server.h"

namespace ostrivel {
namespace {

using namespace std::chrono_literals;

// A client connection as the daemon holds it, and the client's end of it.
struct Pair {
  std::shared_ptr<Connection> conn;
  int peer = -1;

  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    conn = std::make_shared<Connection>(UniqueFd(fds[0]), "test");
    peer = fds[1];
  }
  ~Pair() { ::close(peer); }
};

StateEvent stateEvent(const std::string& state, const std::string& reason = "") {
  StateEvent e;
  e.VpnState = state;
  e.Reason = reason;
  return e;
}

TEST(ClientManager, BroadcastReachesEveryClientUntilRemoved) {
  ClientManager clients;
  Pair a, b;
  clients.Add(a.conn);
  clients.Add(b.conn);
  clients.Broadcast(stateEvent("connecting"));
  clients.Remove(b.conn);
  clients.Broadcast(stateEvent("connected"));
  ::shutdown(a.peer, SHUT_WR);
  a.conn->close();
  b.conn->close();

  std::string line;
  LineReader ra(a.peer), rb(b.peer);
  ASSERT_TRUE(ra.next(line));
  EXPECT_EQ(line, R"({"type":"stateChanged","vpn_state":"connecting"})");
  ASSERT_TRUE(ra.next(line));
  EXPECT_EQ(line, R"({"type":"stateChanged","vpn_state":"connected"})");
  EXPECT_FALSE(ra.next(line));
  ASSERT_TRUE(rb.next(line));
  EXPECT_EQ(line, R"({"type":"stateChanged","vpn_state":"connecting"})");
  EXPECT_FALSE(rb.next(line));
}

TEST(ClientManager, WritesToAClosedConnectionAreDropped) {
  ClientManager clients;
  Pair a;
  clients.Add(a.conn);
  ::close(a.peer);
  a.peer = -1;
  clients.Broadcast(stateEvent("connecting"));  // EPIPE, no signal
  a.conn->close();
  clients.Broadcast(stateEvent("connected"));  // no descriptor any more
  a.conn->writeMessage("late response\n");
}

TEST(Connection, ConcurrentMessagesNeverInterleave) {
  Pair p;
  constexpr int kWriters = 8;
  constexpr int kMessages = 200;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      // Long enough to need several writes each.
      const std::string body(100'000 + w, static_cast<char>('a' + w));
      for (int i = 0; i < kMessages; ++i) p.conn->writeMessage(body + "\n");
    });
  }
  std::thread closer([&] {
    for (auto& t : writers) t.join();
    p.conn->close();
  });
  LineReader reader(p.peer);
  std::map<char, int> seen;
  for (std::string line; reader.next(line);) {
    ASSERT_FALSE(line.empty());
    const char c = line.front();
    ASSERT_EQ(line, std::string(100'000 + (c - 'a'), c));
    ++seen[c];
  }
  closer.join();
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters));
  for (const auto& [c, n] : seen) EXPECT_EQ(n, kMessages) << c;
}

TEST(ClientManager, StalledClientIsShutDownAndTheOthersCarryOn) {
  ClientManager clients;
  Pair stalled, reading;
  clients.Add(stalled.conn);
  clients.Add(reading.conn);

  // The reading client takes everything in as it comes.
  std::vector<std::string> received;
  std::thread readerTask([&] {
    LineReader reader(reading.peer);
    for (std::string line; reader.next(line);) received.push_back(line);
  });

  // Far more than the socket buffers hold: the stalled client's buffers fill up.
  const std::string reason(200'000, 'r');
  constexpr int kEvents = 40;
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < kEvents; ++i) clients.Broadcast(stateEvent("connected", reason));
  const auto took = std::chrono::steady_clock::now() - begin;
  // One time-out at most, then the stalled connection is shut down and skipped.
  EXPECT_LT(took, Connection::kWriteTimeout * 2);

  // The stalled client is cut off: after what was buffered it sees the end of the stream.
  char buf[65536];
  ssize_t n;
  while ((n = ::recv(stalled.peer, buf, sizeof buf, 0)) > 0) {
  }
  EXPECT_EQ(n, 0);

  reading.conn->close();
  readerTask.join();
  ASSERT_EQ(received.size(), static_cast<size_t>(kEvents));
  const std::string expected =
      R"({"type":"stateChanged","vpn_state":"connected","reason":")" + reason + "\"}";
  for (const auto& line : received) EXPECT_EQ(line, expected);
}

}  // namespace
}  // namespace ostrivel
