// The benchmarks' xray: started by the daemon as `xray run -c FILE`, it listens on 127.0.0.1:10808 itself,
// as the daemon requires of the program it started, and accepts and closes connections until it is
// killed. A compiled program, so that its start costs the connect as little as a real xray's would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

int main() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(10808);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    std::perror("xray: listen tcp 127.0.0.1:10808");
    return 1;
  }
  while (true) {
    const int conn = ::accept(fd, nullptr, nullptr);
    if (conn >= 0) ::close(conn);
  }
}
