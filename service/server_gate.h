#pragma once

#include <sys/types.h>

#include <cstddef>
#include <set>
#include <string>

namespace ostrivel {

// Who may steer the daemon: root, the user the daemon runs as (root, under launchd), and the user at
// the console. Any other local user, or a connection whose owner cannot be told, is refused at once,
// before a byte of it is read. Used by the accept task alone.
class ClientGate {
 public:
  // The most refused uids logged: a bound on what refused clients can add to the log.
  static constexpr size_t kMaxLoggedUids = 16;

  // Whether the client just accepted on `fd`, from `peer` ("127.0.0.1:50123"), may be served. A
  // refusal is logged once per uid, and once while owners cannot be told until a client is served
  // again; a client that has already gone, whose owner the tables no longer list, is closed quietly.
  bool admit(int fd, const std::string& peer);

 private:
  std::set<uid_t> loggedUids_;
  bool ownerUnknownLogged_ = false;
};

}  // namespace ostrivel
