// The installer's real waiting time: ten probes one second apart before start() gives up.
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QElapsedTimer>

#include "installer_test_support.h"
#include "services/service_installer.h"
#include "sim_platform.h"

namespace {

using namespace installer_test;

TEST(ServiceInstallerSlow, EnsureReadyWaitsTenSecondsForAnInstalledSilentDaemon) {
  sim::SimPlatform sim;
  InstallRoot root;
  root.markInstalled();
  // The product's own pause between probes.
  ServiceInstaller installer({
      .launchDaemonsDir = root.launchDaemonsDir(),
      .helperToolsDir = root.helperToolsDir(),
      .tempDir = root.tempDir(),
      .executableDir = root.executableDir(),
      .probePort = refusedPort(),
  });

  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(QCoro::waitFor(installer.ensureReady()));
  // Qt's coarse timers may fire up to 5 % early.
  EXPECT_GE(clock.elapsed(), 9'500) << "ten pauses of one second";
  EXPECT_EQ(sim.calls("osascript").size(), 1u) << "one prompt, for the kick-start";
}

}  // namespace
