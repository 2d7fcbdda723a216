#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "socket_owner.h"

// /proc/net/tcp and /proc/net/tcp6 list every TCP socket of the reader's network namespace, one a
// line: "sl local rem st queues timer retransmits uid timeout inode ...", addresses as the raw
// network-order words printed in hex ("0100007F:5C5C" is 127.0.0.1:23580 on a little-endian
// machine), an IPv4 address of an IPv6 socket in its mapped form.

namespace ostrivel::socket_owner {
namespace {

constexpr int kListen = 0x0A;

struct Entry {
  in_addr_t localAddress;  // network order
  uint16_t localPort;      // host order
  in_addr_t remoteAddress;
  uint16_t remotePort;
  int state;
  uid_t uid;
  unsigned long inode;
};

// "0100007F:5C5C" (tcp) or "0000000000000000FFFF00000100007F:5C5C" (tcp6); false for an IPv6
// address that is not a mapped IPv4 one.
bool parseAddress(const std::string& text, in_addr_t* address, uint16_t* port) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string host = text.substr(0, colon);
  std::string word;
  if (host.size() == 8) {
    word = host;
  } else if (host.size() == 32 && host.compare(0, 24, "0000000000000000FFFF0000") == 0) {
    word = host.substr(24);
  } else {
    return false;
  }
  unsigned long raw = 0;
  unsigned long rawPort = 0;
  if (std::sscanf(word.c_str(), "%8lx", &raw) != 1) return false;
  if (std::sscanf(text.c_str() + colon + 1, "%4lx", &rawPort) != 1) return false;
  *address = static_cast<in_addr_t>(raw);
  *port = static_cast<uint16_t>(rawPort);
  return true;
}

// Calls `visit` for each IPv4 (or mapped IPv4) socket listed, until it returns true. False when no
// table could be read.
bool forEachEntry(const std::function<bool(const Entry&)>& visit) {
  bool readAny = false;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(path);
    if (!in) continue;
    readAny = true;
    std::string line;
    std::getline(in, line);  // the column heads
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits;
      unsigned long uid = 0;
      unsigned long timeout = 0;
      unsigned long inode = 0;
      if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode)) {
        continue;
      }
      Entry entry{};
      if (!parseAddress(local, &entry.localAddress, &entry.localPort) ||
          !parseAddress(remote, &entry.remoteAddress, &entry.remotePort)) {
        continue;
      }
      entry.state = static_cast<int>(std::stoul(state, nullptr, 16));
      entry.uid = static_cast<uid_t>(uid);
      entry.inode = inode;
      if (visit(entry)) return true;
    }
  }
  return readAny;
}

}  // namespace

std::optional<uid_t> peerOwner(int fd) {
  sockaddr_in mine{};
  sockaddr_in peer{};
  socklen_t mineLength = sizeof mine;
  socklen_t peerLength = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLength) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      mine.sin_family != AF_INET || peer.sin_family != AF_INET) {
    return std::nullopt;
  }
  std::optional<uid_t> owner;
  // Only a socket that a process still holds counts (inode not 0): one that has closed (TIME_WAIT) is
  // listed as root's. A held one may have shut its sending side down after its last request
  // (FIN_WAIT1, FIN_WAIT2) and is still its owner's.
  forEachEntry([&](const Entry& e) {
    if (e.inode == 0 || e.localAddress != peer.sin_addr.s_addr ||
        e.localPort != ntohs(peer.sin_port) || e.remoteAddress != mine.sin_addr.s_addr ||
        e.remotePort != ntohs(mine.sin_port)) {
      return false;
    }
    owner = e.uid;
    return true;
  });
  return owner;
}

bool listensOn(pid_t pid, uint16_t port) {
  const in_addr_t loopback = htonl(INADDR_LOOPBACK);
  std::set<std::string> listeners;  // as /proc/<pid>/fd links name them
  forEachEntry([&](const Entry& e) {
    if (e.state == kListen && e.localPort == port && e.inode != 0 &&
        (e.localAddress == loopback || e.localAddress == htonl(INADDR_ANY))) {
      listeners.insert("socket:[" + std::to_string(e.inode) + "]");
    }
    return false;
  });
  if (listeners.empty()) return false;
  const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fdDir.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* item = ::readdir(dir)) {
    char target[64];
    const std::string link = fdDir + "/" + item->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n <= 0) continue;
    if (listeners.count(std::string(target, static_cast<size_t>(n))) != 0) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace ostrivel::socket_owner
