#include <QDir>

#include "platform/installer_paths.h"

ServiceInstallerConfig platformInstallerConfig() {
  ServiceInstallerConfig config;
  const QString root = qEnvironmentVariable("OSTRIVEL_SYSTEM_ROOT");
  if (root.isEmpty()) return config;
  const QDir dir(root);
  config.launchDaemonsDir = dir.filePath(QStringLiteral("Library/LaunchDaemons"));
  config.helperToolsDir = dir.filePath(QStringLiteral("Library/PrivilegedHelperTools/com.ostrivel.daemon"));
  config.tempDir = dir.filePath(QStringLiteral("tmp"));
  config.logDir = dir.filePath(QStringLiteral("var/log"));
  return config;
}
