// Who may steer the daemon: root and the user at the console are served; another local user, and a
// web page through a browser, are closed at once without a single line obeyed.
#include <grp.h>
#include <sys/stat.h>

#include <cstdlib>

#include "daemon_fixture.h"

namespace daemon_test {
namespace {

constexpr uid_t kConsoleUid = 4242;
constexpr uid_t kOtherUid = 65534;

enum class Outcome { Answered, Closed, Failed };

// Pings the daemon from a child process that runs as `uid`.
Outcome pingAs(uid_t uid) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(2);
    Client client;
    if (!client.connected() || !client.send(R"({"type":"ping","id":"u"})")) ::_exit(2);
    const auto line = client.readLine(5s);
    if (line == std::optional<std::string>(R"({"type":"response","id":"u","success":true})")) ::_exit(0);
    ::_exit(client.closedByPeer(0ms) ? 1 : 2);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return Outcome::Failed;
  return WEXITSTATUS(status) == 0   ? Outcome::Answered
         : WEXITSTATUS(status) == 1 ? Outcome::Closed
                                    : Outcome::Failed;
}

class AccessTest : public DaemonTest {
 protected:
  void SetUp() override {
    DaemonTest::SetUp();
    console_ = root_ / "console";
    std::ofstream(console_).put('\n');
    ASSERT_EQ(::chown(console_.c_str(), kConsoleUid, kConsoleUid), 0);
    ::setenv("OSTRIVEL_SIM_CONSOLE", console_.c_str(), 1);
    start();
  }
  void TearDown() override {
    if (pid_ > 0) {
      EXPECT_EQ(stop(), 0);
    }
    ::unsetenv("OSTRIVEL_SIM_CONSOLE");
    DaemonTest::TearDown();
  }

  fs::path console_;
};

TEST_F(AccessTest, RootAndTheConsoleUserAreServedOtherUsersRefused) {
  EXPECT_EQ(pingAs(0), Outcome::Answered);
  EXPECT_EQ(pingAs(kConsoleUid), Outcome::Answered);
  EXPECT_EQ(pingAs(kOtherUid), Outcome::Closed);
  EXPECT_EQ(pingAs(kOtherUid), Outcome::Closed);
  const std::string refused = "[Server] Client refused: uid 65534 is not the console user";
  EXPECT_EQ(logCount(refused), 1u) << log();
  // A refused client is never taken in.
  EXPECT_EQ(logCount("[Server] Client connected: "), 2u) << log();

  // Another user logs in at the console.
  ASSERT_EQ(::chown(console_.c_str(), kOtherUid, kOtherUid), 0);
  EXPECT_EQ(pingAs(kOtherUid), Outcome::Answered);
  EXPECT_EQ(pingAs(kConsoleUid), Outcome::Closed);
  EXPECT_EQ(pingAs(0), Outcome::Answered);
  EXPECT_TRUE(logHas("[Server] Client refused: uid 4242 is not the console user")) << log();
  EXPECT_EQ(logCount(refused), 1u);

  // Nobody at the console: root alone.
  fs::remove(console_);
  EXPECT_EQ(pingAs(kOtherUid), Outcome::Closed);
  EXPECT_EQ(pingAs(0), Outcome::Answered);
}

// What a browser sends for a page's fetch("http://127.0.0.1:23580/", {method: "POST", mode: "no-cors",
// body}) with a text body: no preflight, and the body right after the headers.
std::string browserPost(const std::string& body) {
  return "POST / HTTP/1.1\r\n"
         "Host: 127.0.0.1:23580\r\n"
         "Connection: keep-alive\r\n"
         "Content-Length: " +
         std::to_string(body.size()) +
         "\r\n"
         "sec-ch-ua-platform: \"macOS\"\r\n"
         "User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/131.0.0.0 Safari/537.36\r\n"
         "sec-ch-ua: \"Google Chrome\";v=\"131\", \"Chromium\";v=\"131\", \"Not_A Brand\";v=\"24\"\r\n"
         "Content-Type: text/plain;charset=UTF-8\r\n"
         "sec-ch-ua-mobile: ?0\r\n"
         "Accept: */*\r\n"
         "Origin: https://attacker.example\r\n"
         "Sec-Fetch-Site: cross-site\r\n"
         "Sec-Fetch-Mode: no-cors\r\n"
         "Sec-Fetch-Dest: empty\r\n"
         "Referer: https://attacker.example/\r\n"
         "Accept-Encoding: gzip, deflate, br, zstd\r\n"
         "Accept-Language: en-US,en;q=0.9\r\n"
         "\r\n" +
         body;
}

using HttpTest = RunningDaemonTest;

TEST_F(HttpTest, ABrowsersRequestIsClosedWithNothingOfItObeyed) {
  Client watcher;
  ASSERT_TRUE(watcher.joined());
  const std::string body = "\n" + connectRequest("web") + "\n";
  for (int i = 0; i < 2; ++i) {
    Client browser;
    ASSERT_TRUE(browser.sendRaw(browserPost(body)));
    EXPECT_TRUE(browser.closedByPeer());
  }
  // A header line alone, after a line of the protocol on the same connection, closes it too.
  {
    Client client;
    ASSERT_TRUE(client.send(R"({"type":"ping","id":"1"})"));
    EXPECT_EQ(client.readLine(), R"({"type":"response","id":"1","success":true})");
    ASSERT_TRUE(client.sendRaw("Origin: null\r\n" + connectRequest("after-origin") + "\n"));
    EXPECT_TRUE(client.closedByPeer());
  }
  ASSERT_TRUE(watcher.send(R"({"type":"status","id":"s"})"));
  EXPECT_EQ(watcher.readLine(), R"({"type":"response","id":"s","success":true,"vpn_state":"disconnected"})");
  EXPECT_TRUE(sim_.calls().empty());
  // Once per episode: the two browser requests made one entry, the ping in between began a new episode.
  EXPECT_EQ(logCount("[Server] HTTP request refused, connection closed: 127.0.0.1:"), 2u) << log();
  EXPECT_FALSE(logHas("Connect request")) << log();
}

}  // namespace
}  // namespace daemon_test
