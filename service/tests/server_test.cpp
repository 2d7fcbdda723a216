// The control server in this process, on a port of its own: hostile input, floods of clients, a
// shortage of descriptors, and a shutdown that leaves no thread behind.
#include "server.h"

#include <dirent.h>
#include <sys/resource.h>

#include "daemon_fixture.h"
#include "line_reader.h"
#include "log_capture.h"
#include "vpn.h"

namespace ostrivel {
namespace {

using daemon_test::Client;
using daemon_test::eventually;
using namespace std::chrono_literals;

// Threads of this process.
size_t threadCount() {
  size_t n = 0;
  DIR* dir = ::opendir("/proc/self/task");
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++n;
  }
  ::closedir(dir);
  return n;
}

// A ping line with `id`, padded to `size` bytes when asked.
std::string ping(const std::string& id, size_t size = 0) {
  const std::string head = R"({"type":"ping","id":")" + id + R"(","pad":")";
  const std::string tail = R"("})";
  return head + std::string(size > head.size() + tail.size() ? size - head.size() - tail.size() : 0, 'x') +
         tail;
}

std::string pong(const std::string& id) { return R"({"type":"response","id":")" + id + R"(","success":true})"; }

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(server_.Start(), std::nullopt); }
  void TearDown() override { server_.Stop(); }

  uint16_t port() const { return server_.port(); }
  // Whether a new client gets its ping answered.
  bool served() {
    Client client(port());
    return client.send(ping("alive")) && client.readLine() == pong("alive");
  }

  LogCapture log_;
  ClientManager clients_;
  VpnManager vpn_{"/nonexistent", clients_};
  Server server_{vpn_, clients_, 0};
};

TEST_F(ServerTest, NumbersBeyondADoubleAreAnsweredAsInvalidJson) {
  Client client(port());
  const std::vector<std::string> lines = {"1e400", "-1e400", std::string(400, '9'), R"({"id":1e400})",
                                         R"({"type":"ping","x":-1e400,"id":"a"})", R"({"config":{"a":[1e999]}})"};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.substr(0, 40));
    ASSERT_TRUE(client.send(line));
    const auto answer = client.readLine();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rfind(R"({"type":"response","success":false,"error":"invalid json: number overflow)", 0),
              0u)
        << *answer;
  }
  ASSERT_TRUE(client.send(ping("after")));
  EXPECT_EQ(client.readLine(), pong("after"));
}

TEST_F(ServerTest, ClientsBeyondTheCapAreClosedAtOnceUntilOneLeaves) {
  std::vector<std::unique_ptr<Client>> connected;
  for (size_t i = 0; i < ClientManager::kMaxClients; ++i) {
    connected.push_back(std::make_unique<Client>(port()));
    ASSERT_TRUE(connected.back()->send(ping(std::to_string(i))));
    ASSERT_EQ(connected.back()->readLine(), pong(std::to_string(i)));
  }
  for (int i = 0; i < 3; ++i) {
    Client refused(port());
    EXPECT_TRUE(refused.closedByPeer());
  }
  // Once while the set stays full.
  EXPECT_EQ(log_.count("[Server] Client refused, 64 clients connected: 127.0.0.1:"), 1u) << log_.text();

  // Everyone inside is still served, and a place that comes free is taken again.
  ASSERT_TRUE(connected.front()->send(ping("inside")));
  EXPECT_EQ(connected.front()->readLine(), pong("inside"));
  connected.pop_back();
  ASSERT_TRUE(eventually([&] { return log_.count("[Server] Client disconnected: ") == 1; }));
  EXPECT_TRUE(served());
}

TEST_F(ServerTest, PartialLinesOfAllClientsShareOneBoundedBudget) {
  // Each holds a line just short of the limit; together they want far more than the budget.
  constexpr size_t kClients = 40;
  std::vector<std::unique_ptr<Client>> clients;
  for (size_t i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<Client>(port()));
    const std::string line = ping(std::to_string(i), LineReader::kMaxLine - 1);
    clients.back()->sendRaw(line.substr(0, line.size() - 2));
  }
  // A client with an ordinary line is served all the while.
  EXPECT_TRUE(served());
  size_t answered = 0, dropped = 0;
  for (size_t i = 0; i < kClients; ++i) {
    // A dropped client may fail to send the rest; one that was kept gets its answer.
    clients[i]->sendRaw("\"}\n");
    const auto answer = clients[i]->readLine();
    if (answer) {
      EXPECT_EQ(answer, pong(std::to_string(i)));
      ++answered;
    } else {
      ++dropped;
    }
  }
  EXPECT_GT(dropped, 0u);
  // Whatever the order in which their buffers grew, a good part of the budget held whole lines.
  EXPECT_GE(answered, Server::kSharedMemory / LineReader::kMaxLine / 2);
  EXPECT_EQ(log_.count("[Server] Line memory exhausted, dropped: 127.0.0.1:"), dropped) << log_.text();
  EXPECT_TRUE(served());
}

TEST_F(ServerTest, AcceptRecoversWhenDescriptorsAreFreeAgain) {
  // Every descriptor there is under a low limit is taken, but for the client's own.
  struct Shortage {
    rlimit saved{};
    std::vector<int> taken;
    Shortage() {
      ::getrlimit(RLIMIT_NOFILE, &saved);
      rlimit low = saved;
      low.rlim_cur = 256;
      ::setrlimit(RLIMIT_NOFILE, &low);
      for (int fd; (fd = ::dup(STDIN_FILENO)) >= 0;) taken.push_back(fd);
      ::close(taken.back());
      taken.pop_back();
    }
    void end() {
      for (const int fd : taken) ::close(fd);
      taken.clear();
      ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    ~Shortage() { end(); }
  };
  // Taken before the shortage: UBSan's checks of member calls on this fixture need a descriptor.
  const uint16_t serverPort = port();
  const LogCapture& log = log_;
  Shortage shortage;

  Client starved(serverPort);
  ASSERT_TRUE(starved.connected());  // in the listener's backlog
  ASSERT_TRUE(eventually([&] { return log.count("[Server] Accept error: Too many open files") > 0; }));
  std::this_thread::sleep_for(Server::kAcceptRetryPause * 5);

  shortage.end();
  ASSERT_TRUE(starved.send(ping("late")));
  EXPECT_EQ(starved.readLine(), pong("late"));
  // One entry for the whole shortage.
  EXPECT_EQ(log_.count("[Server] Accept error: "), 1u) << log_.text();
  EXPECT_TRUE(served());
}

TEST_F(ServerTest, ConnectRequestLogQuotesClientTextCut) {
  Client client(port());
  const std::string serverIP = "1.2.3.4" + std::string(100'000, 'a');
  ASSERT_TRUE(client.send(R"({"type":"connect","id":"c","server_ip":")" + serverIP +
                          R"(","gateway":"5.6.7.8\n<forged>"})"));
  ASSERT_TRUE(client.readLine());  // refused: not an address
  EXPECT_EQ(log_.count("[Server] Connect request: server_ip=1.2.3.4" + std::string(57, 'a') +
                       "... (100007 bytes) gateway=5.6.7.8\\n<forged>\n"),
            1u)
      << log_.text().substr(0, 1000);
  EXPECT_LT(log_.text().size(), 1000u);
}

TEST(Server, StopEndsAndJoinsEveryThreadItStarted) {
  LogCapture log;
  const size_t before = threadCount();
  {
    ClientManager clients;
    VpnManager vpn("/nonexistent", clients);
    Server server(vpn, clients, 0);
    ASSERT_EQ(server.Start(), std::nullopt);
    Client idle(server.port()), pinging(server.port()), halfLine(server.port());
    ASSERT_TRUE(pinging.send(ping("1")));
    ASSERT_EQ(pinging.readLine(), pong("1"));
    ASSERT_TRUE(pinging.send(R"({"type":"disconnect","id":"d"})"));
    ASSERT_TRUE(pinging.readLine());
    ASSERT_TRUE(halfLine.sendRaw(R"({"type":)"));
    ASSERT_TRUE(eventually([&] { return log.count("[Server] Client connected: ") == 3; }));
    EXPECT_GT(threadCount(), before);

    server.Stop();
    EXPECT_EQ(threadCount(), before);
    // The clients see their connections end.
    EXPECT_TRUE(idle.closedByPeer());
    EXPECT_TRUE(halfLine.closedByPeer());
  }
}

}  // namespace
}  // namespace ostrivel
