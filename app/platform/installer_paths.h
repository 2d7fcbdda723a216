#pragma once

#include "services/service_installer.h"

// The installer's settings on this platform. On macOS they are the product's fixed paths. Where
// macOS is simulated (Linux), OSTRIVEL_SYSTEM_ROOT, when set, names a folder that stands for the
// file system's root: the launchd, helper-tools, temporary and log folders are taken inside it, so a
// demonstration installs the daemon into a private tree and never into the machine's own.
ServiceInstallerConfig platformInstallerConfig();
