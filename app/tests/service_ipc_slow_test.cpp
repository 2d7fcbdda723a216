// The daemon client's real waits: 3 s to connect, 60 s for a response.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "fake_daemon.h"
#include "log_capture.h"
#include "services/service_ipc.h"
#include "silent_endpoint.h"
#include "task_outcome.h"
#include "test_owner.h"

namespace {

TEST(ServiceIpcSlow, AnUnansweredConnectGivesUpAfterThreeSeconds) {
  SilentEndpoint endpoint;
  LogCapture log;
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), endpoint.port(), ServiceIpc::Timing{}, ownedByThisUser());
  QElapsedTimer elapsed;
  elapsed.start();
  EXPECT_FALSE(QCoro::waitFor(ipc.connect()));
  EXPECT_GE(elapsed.elapsed(), 2900);
  EXPECT_LT(elapsed.elapsed(), 4500);
  EXPECT_EQ(log.lines(), QStringList{"[IPC] Connect failed: Connection timed out"});
}

// FakeDaemon accepts the request but is never told to respond, so only the default command
// time-out can finish it. The bounds of 59.9 s to 63 s bracket sixty seconds.
TEST(ServiceIpcSlow, ACommandFailsAfterSixtySecondsWithoutAResponse) {
  FakeDaemon daemon;
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), daemon.port(), ServiceIpc::Timing{}, ownedByThisUser());
  ASSERT_TRUE(QCoro::waitFor(ipc.connect()));
  QElapsedTimer elapsed;
  elapsed.start();
  EXPECT_EQ(finish(ipc.vpnConnect(nlohmann::ordered_json::object(), "192.0.2.10", "192.168.1.1")).failure,
            "TimeoutException: Command timed out: connect");
  EXPECT_GE(elapsed.elapsed(), 59900);
  EXPECT_LT(elapsed.elapsed(), 63000);
}

}  // namespace
