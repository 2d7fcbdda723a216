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

  enum class Verdict {
    Serve,
    Refuse,
    // The owner cannot be looked up for want of descriptors (reading the kernel's tables takes one):
    // ask again once some are free.
    Wait,
  };

  // Whether the client just accepted on `fd`, from `peer` ("127.0.0.1:50123"), may be served. A
  // refusal is logged once per uid, and once while owners cannot be told until a client is served
  // again; a client that has already gone, whose owner the tables no longer list, is closed quietly.
  Verdict admit(int fd, const std::string& peer);
  // After Wait: the shortage, EMFILE or ENFILE.
  int shortage() const { return shortage_; }

 private:
  int shortage_ = 0;
  std::set<uid_t> loggedUids_;
  bool ownerUnknownLogged_ = false;
};

}  // namespace ostrivel
