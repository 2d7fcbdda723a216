#include "server_gate.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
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

// EMFILE or ENFILE when the process cannot have a descriptor now, otherwise 0.
int descriptorShortage() {
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
    return 0;
  }
  return errno == EMFILE || errno == ENFILE ? errno : 0;
}

}  // namespace

ClientGate::Verdict ClientGate::admit(int fd, const std::string& peer) {
  const std::optional<uid_t> owner = socket_owner::peerOwner(fd);
  if (!owner) {
    if (peerGone(fd)) return Verdict::Refuse;
    if ((shortage_ = descriptorShortage()) != 0) return Verdict::Wait;
    if (!ownerUnknownLogged_) OST_LOG("[Server] Client refused: the owner of " + peer + " cannot be found");
    ownerUnknownLogged_ = true;
    return Verdict::Refuse;
  }
  if (*owner == 0 || *owner == ::geteuid() || *owner == platform::consoleUser()) {
    ownerUnknownLogged_ = false;
    return Verdict::Serve;
  }
  if (loggedUids_.size() < kMaxLoggedUids && loggedUids_.insert(*owner).second) {
    OST_LOG("[Server] Client refused: uid " + std::to_string(*owner) + " is not the console user");
  }
  return Verdict::Refuse;
}

}  // namespace ostrivel
