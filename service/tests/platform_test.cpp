// The calls that differ between Linux and Darwin keep the same promises on both: descriptors closed on
// exec, no SIGPIPE, a listener that can be stopped, a child's end seen without collecting it, and the
// same error texts.
#include "platform.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "socket.h"

extern char** environ;

namespace ostrivel {
namespace {

using namespace std::chrono_literals;

bool closedOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }
bool nonBlocking(int fd) { return (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

uint16_t portOf(int listener) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A loopback listener on a free port and one connection to it, seen from both ends.
struct Loopback {
  UniqueFd listener, client, accepted;

  Loopback() {
    EXPECT_EQ(listenLoopback(0, listener), std::nullopt);
    client.reset(platform::openSocket(AF_INET, SOCK_STREAM, false));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(portOf(listener.get()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    accepted.reset(platform::acceptConnection(listener.get(), nullptr, nullptr));
  }
};

TEST(Platform, EveryDescriptorMadeIsClosedOnExec) {
  Loopback loopback;
  UniqueFd socket(platform::openSocket(AF_INET, SOCK_STREAM, true));
  int fds[2] = {-1, -1};
  ASSERT_EQ(platform::openPipe(fds), 0);
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);

  const std::vector<std::pair<const char*, int>> made = {
      {"listener", loopback.listener.get()}, {"socket", loopback.client.get()},
      {"non-blocking socket", socket.get()}, {"accepted connection", loopback.accepted.get()},
      {"pipe read end", readEnd.get()},      {"pipe write end", writeEnd.get()},
  };
  for (const auto& [name, fd] : made) {
    ASSERT_GE(fd, 0) << name;
    EXPECT_TRUE(closedOnExec(fd)) << name;
  }
}

TEST(Platform, OnlyTheSocketAskedForIsNonBlocking) {
  Loopback loopback;
  UniqueFd socket(platform::openSocket(AF_INET, SOCK_STREAM, true));
  EXPECT_TRUE(nonBlocking(socket.get()));
  EXPECT_FALSE(nonBlocking(loopback.client.get()));
  // A client's reader waits in recv for its next line.
  EXPECT_FALSE(nonBlocking(loopback.accepted.get()));
}

TEST(Platform, SendingToAPeerThatHasGoneFailsWithoutASignal) {
  const auto previous = ::signal(SIGPIPE, SIG_DFL);  // a SIGPIPE would end this test
  Loopback loopback;
  loopback.client.reset();
  ssize_t n = 0;
  // The first write may still be taken in before the peer's reset arrives.
  for (int i = 0; i < 100 && n >= 0; ++i) {
    n = platform::sendNoSigpipe(loopback.accepted.get(), "x\n", 2, 0);
    if (n >= 0) std::this_thread::sleep_for(1ms);
  }
  const int err = errno;
  ::signal(SIGPIPE, previous);
  EXPECT_EQ(n, -1);
  EXPECT_TRUE(err == EPIPE || err == ECONNRESET) << err;
}

TEST(Platform, StopAcceptingEndsABlockedAcceptAndKeepsTheNumber) {
  UniqueFd listener;
  ASSERT_EQ(listenLoopback(0, listener), std::nullopt);
  const uint16_t port = portOf(listener.get());
  std::atomic<int> acceptErrno{0};
  // The accept task's loop: a signal or a client that gave up is not the end.
  std::thread acceptor([&] {
    while (true) {
      const int fd = platform::acceptConnection(listener.get(), nullptr, nullptr);
      if (fd >= 0) {
        ::close(fd);
      } else if (errno != EINTR && errno != ECONNABORTED) {
        acceptErrno = errno;
        return;
      }
    }
  });
  std::this_thread::sleep_for(50ms);  // lets the accept block first
  platform::stopAccepting(listener.get());
  acceptor.join();  // never returns when the accept stays blocked
  EXPECT_NE(acceptErrno, 0);
  EXPECT_NE(::fcntl(listener.get(), F_GETFD), -1) << "the number was given back before its owner closed it";
  EXPECT_FALSE(canConnectLoopback(port, 1s));
}

pid_t spawn(std::vector<const char*> argv) {
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ), 0);
  return pid;
}

TEST(Platform, WaitUntilEndedLeavesTheExitToCollect) {
  const pid_t pid = spawn({"/bin/sh", "-c", "exit 3"});
  platform::waitUntilEnded(pid);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WNOHANG), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(Platform, AStoppedChildHasNotEnded) {
  const pid_t pid = spawn({"/bin/sleep", "60"});
  std::atomic<bool> ended{false};
  std::thread waiter([&] {
    platform::waitUntilEnded(pid);
    ended = true;
  });
  ::kill(pid, SIGSTOP);
  // Waits for the stop and leaves its report for the waiter to see, should it look at stops.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT), 0);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(ended);
  ::kill(pid, SIGKILL);
  waiter.join();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(Platform, TextsAreTheSameOnBothSystems) {
  const std::vector<std::pair<int, std::string>> errors = {
      {ENOENT, "No such file or directory"},
      {EADDRINUSE, "Address already in use"},
      {ECONNREFUSED, "Connection refused"},
  };
  for (const auto& [err, text] : errors) EXPECT_EQ(platform::errnoText(err), text);
  const std::vector<std::pair<int, std::string>> signals = {
      {SIGKILL, "Killed"},
      {SIGTERM, "Terminated"},
      {SIGINT, "Interrupt"},
  };
  for (const auto& [sig, text] : signals) EXPECT_EQ(platform::signalText(sig), text);
}

}  // namespace
}  // namespace ostrivel
