// A client that stops reading, against the real daemon binary: nobody else waits for it, and it is
// dropped once too much piles up for it.
#include "daemon_fixture.h"

namespace daemon_test {
namespace {

using StallTest = RunningDaemonTest;

std::string ping(const std::string& id) { return R"({"type":"ping","id":")" + id + R"("})"; }

TEST_F(StallTest, ConnectIsAnsweredPromptlyBesideAClientThatStoppedReading) {
  Client requester, stalled;
  // An answer far larger than the socket buffers hold (each "<" is written as six bytes), to a client
  // that never reads: writing it cannot finish.
  ASSERT_TRUE(stalled.send(ping(std::string(1'000'000, '<'))));
  std::this_thread::sleep_for(300ms);

  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(requester.send(connectRequest("c")));
  EXPECT_EQ(requester.readLine(), event("connecting"));
  // Sent as the connect is accepted; a wait on the stalled client's socket would take seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
  EXPECT_EQ(requester.readLine(), event("connected"));
  EXPECT_EQ(requester.readLine(), R"({"type":"response","id":"c","success":true,"vpn_state":"connected"})");

  // It goes on asking without reading: once more than a queue's worth waits, it is dropped, once.
  for (int i = 0; i < 100 && stalled.send(ping(std::string(65'536, 'p'))); ++i) {
  }
  ASSERT_TRUE(eventually([&] { return logHas("[Server] Client not reading, dropped: 127.0.0.1:"); })) << log();
  EXPECT_EQ(logCount("[Server] Client not reading, dropped: "), 1u);
  ASSERT_TRUE(eventually([&] { return logCount("[Server] Client disconnected: ") == 1; }));

  ASSERT_TRUE(requester.send(R"({"type":"disconnect","id":"d"})"));
  EXPECT_EQ(requester.readLine(), event("disconnecting"));
  EXPECT_EQ(requester.readLine(), event("disconnected"));
  EXPECT_EQ(requester.readLine(), R"({"type":"response","id":"d","success":true,"vpn_state":"disconnected"})");
}

}  // namespace
}  // namespace daemon_test
