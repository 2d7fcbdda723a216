#include "server_gate.h"

#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include "log.h"
#include "platform.h"
#include "socket_owner.h"

namespace ostrivel {
namespace {

// Whether the peer of `fd` has closed its side without sending anything: a liveness probe that has
// gone. Peeks, so nothing is taken from the connection.
bool peerGone(int fd) {
  char byte;
  return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

bool ClientGate::admit(int fd, const std::string& peer) {
  const std::optional<uid_t> owner = socket_owner::peerOwner(fd);
  if (!owner) {
    if (peerGone(fd)) return false;
    if (!ownerUnknownLogged_) OST_LOG("[Server] Client refused: the owner of " + peer + " cannot be found");
    ownerUnknownLogged_ = true;
    return false;
  }
  if (*owner == 0 || *owner == ::geteuid() || *owner == platform::consoleUser()) {
    ownerUnknownLogged_ = false;
    return true;
  }
  if (loggedUids_.size() < kMaxLoggedUids && loggedUids_.insert(*owner).second) {
    OST_LOG("[Server] Client refused: uid " + std::to_string(*owner) + " is not the console user");
  }
  return false;
}

}  // namespace ostrivel
