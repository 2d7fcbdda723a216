// The tree that `cmake --install` lays out is the app bundle the installer searches: run from the
// installed Contents/MacOS, the installer finds the installed daemon in Contents/Resources/bin.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "installer_test_support.h"
#include "log_capture.h"
#include "services/service_installer.h"
#include "sim_platform.h"

namespace {

using namespace std::chrono_literals;

// Installs the bundle component of this build into `prefix`; the command's output on failure.
QString installBundle(const QString& prefix) {
  QProcess cmake;
  cmake.setProcessChannelMode(QProcess::MergedChannels);
  cmake.start(QStringLiteral(OSTRIVEL_CMAKE_COMMAND),
              {QStringLiteral("--install"), QStringLiteral(OSTRIVEL_BUILD_DIR), QStringLiteral("--prefix"),
               prefix, QStringLiteral("--component"), QStringLiteral("bundle")});
  if (!cmake.waitForFinished(60'000) || cmake.exitStatus() != QProcess::NormalExit || cmake.exitCode() != 0)
    return QStringLiteral("cmake --install failed: ") + QString::fromLocal8Bit(cmake.readAll()) +
           cmake.errorString();
  return {};
}

bool isExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

TEST(BundleLayout, InstallerFindsTheInstalledDaemonFromContentsMacOS) {
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  const QString failure = installBundle(prefix.path());
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

  const QString contents = prefix.filePath(QStringLiteral("Ostrivel.app/Contents"));
  const QString app = contents + QStringLiteral("/MacOS/ostrivel_macos");
  const QString daemon = contents + QStringLiteral("/Resources/bin/ostrivel-daemon");
  EXPECT_TRUE(isExecutableFile(app)) << app.toStdString();
  const QString ctl = contents + QStringLiteral("/MacOS/ostrivelctl");
  EXPECT_TRUE(isExecutableFile(ctl)) << ctl.toStdString();
  ASSERT_TRUE(isExecutableFile(daemon)) << daemon.toStdString();

  // The file found is the daemon itself: without an argument it prints its usage and exits 0.
  QProcess usage;
  usage.start(daemon, {});
  ASSERT_TRUE(usage.waitForFinished(10'000));
  EXPECT_EQ(usage.exitCode(), 0);
  EXPECT_TRUE(usage.readAllStandardOutput().contains("run")) << "not the daemon's usage text";

  // The search runs at the start of an installation; the simulated administrator prompt is then
  // cancelled, so nothing is installed or started.
  sim::SimPlatform sim;
  sim.setFlag("osascript_cancel");
  QTemporaryDir root;
  QDir(root.path()).mkpath(QStringLiteral("LaunchDaemons"));
  QDir(root.path()).mkpath(QStringLiteral("tmp"));
  ServiceInstaller installer({
      .launchDaemonsDir = root.filePath(QStringLiteral("LaunchDaemons")),
      .helperToolsDir = root.filePath(QStringLiteral("PrivilegedHelperTools/com.ostrivel.daemon")),
      .tempDir = root.filePath(QStringLiteral("tmp")),
      .executableDir = contents + QStringLiteral("/MacOS"),
      .probeHost = QHostAddress(QHostAddress::LocalHost),
      .probePort = installer_test::refusedPort(),
      .probePause = 1ms,
  });
  LogCapture log;
  EXPECT_FALSE(QCoro::waitFor(installer.install()));
  EXPECT_EQ(log.linesStartingWith(QStringLiteral("[Installer] Found daemon at: ")),
            QStringList{QStringLiteral("[Installer] Found daemon at: ") + daemon});
}

}  // namespace
