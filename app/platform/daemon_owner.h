#pragma once

#include <sys/types.h>

#include <optional>

// The uid launchd runs the daemon as on this platform, which the daemon's control socket must
// belong to; nothing when it cannot be told. On macOS launchd runs system daemons as root. Where
// macOS is simulated (Linux), the simulated launchd runs the job as the user who loaded it and
// records that uid beside the job; nothing while it has no job running.
std::optional<uid_t> platformDaemonOwner();
