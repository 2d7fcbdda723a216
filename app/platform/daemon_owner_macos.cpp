#include "platform/daemon_owner.h"

std::optional<uid_t> platformDaemonOwner() { return 0; }
