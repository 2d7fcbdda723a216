#include "platform/installer_paths.h"

ServiceInstallerConfig platformInstallerConfig() { return {}; }
