#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "socket_owner.h"

namespace ostrivel::socket_owner {
namespace {

constexpr uid_t kNobody = 65534;

// A listener on 127.0.0.1 and a port the system chose.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  uint16_t port = 0;
  Listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(fd, 4), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd); }
};

int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A child that becomes `uid`, connects to `port` and holds the connection until it is killed.
pid_t connectAs(uid_t uid, uint16_t port) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    if (connectTo(port) < 0) ::_exit(3);
    ::pause();
    ::_exit(0);
  }
  return pid;
}

void end(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(SocketOwnerTest, PeerOwnerIsTheUidAtTheOtherEnd) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  Listener listener;
  const pid_t child = connectAs(kNobody, listener.port);
  const int accepted = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  EXPECT_EQ(peerOwner(accepted), kNobody);

  // Seen from the client's side, the listener's accepted socket is ours.
  const int client = connectTo(listener.port);
  ASSERT_GE(client, 0);
  const int ours = ::accept(listener.fd, nullptr, nullptr);
  EXPECT_EQ(peerOwner(client), ::geteuid());
  EXPECT_EQ(peerOwner(ours), ::geteuid());
  ::close(ours);
  ::close(client);
  ::close(accepted);
  end(child);
}

TEST(SocketOwnerTest, PeerOwnerIsUnknownWithoutALivePeer) {
  Listener listener;
  const int client = connectTo(listener.port);
  const int accepted = ::accept(listener.fd, nullptr, nullptr);
  ::close(client);  // the client's end now lingers without an owner
  EXPECT_EQ(peerOwner(accepted), std::nullopt);
  EXPECT_EQ(peerOwner(listener.fd), std::nullopt);  // not connected
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  EXPECT_EQ(peerOwner(pipeFds[0]), std::nullopt);  // not a socket
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ::close(accepted);
}

TEST(SocketOwnerTest, PeerOwnerIsKnownWhileThePeerHoldsItsHalfClosedSocket) {
  Listener listener;
  const int client = connectTo(listener.port);
  const int accepted = ::accept(listener.fd, nullptr, nullptr);
  // A client that sent its request whole and then the end of it, before it was looked at.
  ::shutdown(client, SHUT_WR);
  char byte;
  ASSERT_EQ(::recv(accepted, &byte, 1, MSG_PEEK), 0);
  EXPECT_EQ(peerOwner(accepted), ::geteuid());
  ::close(accepted);
  ::close(client);
}

TEST(SocketOwnerTest, ListensOnNamesOnlyTheProcessHoldingTheListener) {
  Listener listener;
  EXPECT_TRUE(listensOn(::getpid(), listener.port));
  EXPECT_FALSE(listensOn(::getpid(), static_cast<uint16_t>(listener.port + 1)));
  // A process without the descriptor: a child that closed its copy.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(listener.fd);
    ::close(ready[0]);
    ::close(ready[1]);  // tells the parent the listener is closed here
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 0);
  ::close(ready[0]);
  EXPECT_FALSE(listensOn(child, listener.port));
  end(child);
  EXPECT_FALSE(listensOn(child, listener.port));  // gone
}

}  // namespace
}  // namespace ostrivel::socket_owner
