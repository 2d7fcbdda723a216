#pragma once

#include <unistd.h>

#include "services/daemon_peer.h"

// Whom the control port's listener belongs to when the test runs the daemon itself (a FakeDaemon
// in this process, or the daemon binary as its child) rather than through the simulated launchd.
inline DaemonOwner ownedByThisUser() {
  return [] { return std::optional<uid_t>(geteuid()); };
}
