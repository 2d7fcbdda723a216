// The benchmarks' stand-ins for the programs the daemon runs, one program that acts by the name it was
// started by (each is a link to it). Compiled, so that their own start costs a bring-up about what the
// real tools cost on a Mac rather than a shell's start each.
//
//   xray       listens on 127.0.0.1:10808 itself, as the daemon checks of the xray it started, and
//              accepts and closes connections until it is killed
//   tun2socks  waits until it is killed
//   ifconfig   describes utun99 when asked about it
//   route      prints a default gateway for "get", otherwise nothing
//   pgrep      prints a pid
//   pkill      does nothing
//   networksetup  lists one service, Wi-Fi, with no DNS servers of its own; sets nothing
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

int xray() {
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

}  // namespace

int main(int argc, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  const char* name = slash != nullptr ? slash + 1 : argv[0];
  if (std::strcmp(name, "xray") == 0) return xray();
  if (std::strcmp(name, "tun2socks") == 0) {
    while (true) ::pause();
  }
  if (std::strcmp(name, "ifconfig") == 0 && argc == 2) {
    std::printf("%s: flags=8051<UP,POINTOPOINT,RUNNING,MULTICAST> mtu 1400\n", argv[1]);
  } else if (std::strcmp(name, "route") == 0 && argc > 2 && std::strcmp(argv[2], "get") == 0) {
    std::printf("    gateway: 192.168.1.1\n");
  } else if (std::strcmp(name, "pgrep") == 0) {
    std::printf("1\n");
  } else if (std::strcmp(name, "networksetup") == 0 && argc > 1) {
    if (std::strcmp(argv[1], "-listallnetworkservices") == 0) {
      std::printf("An asterisk (*) denotes that a network service is disabled.\nWi-Fi\n");
    } else if (std::strcmp(argv[1], "-getdnsservers") == 0 && argc == 3) {
      std::printf("There aren't any DNS Servers set on %s.\n", argv[2]);
    }
  }
  return 0;
}
