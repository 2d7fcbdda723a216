// Broadcasts and per-connection writes: whole messages, every client, and a client that stopped
// reading delays nobody.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "client_manager.h"
#include "connection.h"
#include "line_reader.h"
#include "log_capture.h"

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
    EXPECT_TRUE(conn->start());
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

  std::string_view line;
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
  a.conn->send("late response\n");
}

TEST(Connection, ConcurrentMessagesNeverInterleave) {
  Pair p;
  constexpr int kWriters = 8;
  constexpr int kMessages = 10;
  // Long enough to need several writes each, and all of them together within what may wait.
  constexpr size_t kLength = Connection::kMaxQueued / (kWriters * kMessages) - kWriters;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const std::string body(kLength + w, static_cast<char>('a' + w));
      for (int i = 0; i < kMessages; ++i) p.conn->send(body + "\n");
    });
  }
  std::thread closer([&] {
    for (auto& t : writers) t.join();
    p.conn->close();
  });
  LineReader reader(p.peer);
  std::map<char, int> seen;
  for (std::string_view line; reader.next(line);) {
    ASSERT_FALSE(line.empty());
    const char c = line.front();
    ASSERT_EQ(line, std::string(kLength + static_cast<size_t>(c - 'a'), c));
    ++seen[c];
  }
  closer.join();
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters));
  for (const auto& [c, n] : seen) EXPECT_EQ(n, kMessages) << c;
}

TEST(ClientManager, StalledClientDelaysNobodyAndIsDroppedOnceItsQueueOverflows) {
  LogCapture log;
  ClientManager clients;
  Pair stalled, reading;
  clients.Add(stalled.conn);
  clients.Add(reading.conn);

  // The reading client takes everything in as it comes; each broadcast waits until it has the one
  // before, so its own queue never fills.
  std::mutex mu;
  std::condition_variable arrived;
  std::vector<std::string> received;
  std::thread readerTask([&] {
    LineReader reader(reading.peer);
    for (std::string_view line; reader.next(line);) {
      std::lock_guard lock(mu);
      received.emplace_back(line);
      arrived.notify_all();
    }
  });

  // Together far more than the stalled client's socket buffers and queue hold.
  const std::string reason(200'000, 'r');
  constexpr size_t kEvents = 40;
  std::chrono::steady_clock::duration broadcasting{};
  for (size_t i = 0; i < kEvents; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    clients.Broadcast(stateEvent("connected", reason));
    broadcasting += std::chrono::steady_clock::now() - begin;
    std::unique_lock lock(mu);
    ASSERT_TRUE(arrived.wait_for(lock, 10s, [&] { return received.size() == i + 1; }));
  }
  // No broadcast waited for the stalled client: one wait on its socket used to take 5 s.
  EXPECT_LT(broadcasting, 4s);

  // The stalled client is cut off: after what its buffers held it sees the end of the stream.
  char buf[65536];
  ssize_t n;
  while ((n = ::recv(stalled.peer, buf, sizeof buf, 0)) > 0) {
  }
  EXPECT_EQ(n, 0);
  EXPECT_EQ(log.count("[Server] Client not reading, dropped: test ("), 1u) << log.text();

  reading.conn->close();
  readerTask.join();
  const std::string expected =
      R"({"type":"stateChanged","vpn_state":"connected","reason":")" + reason + "\"}";
  for (const auto& line : received) EXPECT_EQ(line, expected);
}

TEST(Connection, CloseDeliversWhatIsQueuedFirst) {
  Pair p;
  const std::string big(300'000, 'b');  // more than the socket pair holds at once
  p.conn->send("first\n");
  p.conn->send(big + "\n");
  p.conn->send("last\n");
  std::thread closer([&] { p.conn->close(); });
  LineReader reader(p.peer);
  std::vector<std::string> lines;
  for (std::string_view line; reader.next(line);) lines.emplace_back(line);
  closer.join();
  EXPECT_EQ(lines, (std::vector<std::string>{"first", big, "last"}));
}

}  // namespace
}  // namespace ostrivel
