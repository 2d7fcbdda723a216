// The app's two periodic waits measured against the clock at their real length: the connected
// time's one-second ticks and the daemon client's reconnect delays.
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "fake_daemon.h"
#include "test_profile.h"
#include "log_capture.h"
#include "services/service_ipc.h"
#include "services/vpn_service.h"
#include "sim_platform.h"
#include "test_owner.h"

using namespace std::chrono_literals;

namespace {

// A tick published later than this after its whole second is not on time (the bound is generous
// for a loaded machine; a coarse timer's error is in the other direction).
constexpr auto kLate = 300ms;

// Waits until the monotonic clock is 100 to 150 ms past a half second. A coarse timer started
// then rounds its end down to the half second by up to 5%, so it would fire early every time.
void waitForEarlyRoundingPhase() {
  const auto phase = [] {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 500;
  };
  while (phase() < 100 || phase() >= 150) QTest::qWait(2);
}

TEST(PreciseTimers, EachWholeSecondOfTheConnectedTimeIsPublishedOnceAndOnTime) {
  sim::SimPlatform sim;
  sim.setGateway("10.1.2.3");
  FakeDaemon daemon;
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), daemon.port(), ServiceIpc::Timing{}, ownedByThisUser());
  VpnService vpn(&ipc);
  std::vector<std::chrono::microseconds> ticks;
  QObject::connect(&vpn, &VpnService::stateStream, [&](const VpnConnectionState::Ptr& state) {
    if (state->status() == VpnStatus::connected && state->connectionDuration() > 0us)
      ticks.push_back(state->connectionDuration());
  });
  ASSERT_TRUE(QCoro::waitFor(ipc.connect()));

  auto connect = vpn.connect(testProfile());
  ASSERT_TRUE(daemon.waitForRequests(1));
  waitForEarlyRoundingPhase();
  daemon.respond(daemon.requests()[0], {{"success", true}});
  QCoro::waitFor(std::move(connect));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.size() >= 5; }, 8000));

  for (size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE(i);
    const auto second = std::chrono::seconds(i + 1);
    // The box shows whole seconds: one tick a little early would show the previous second again.
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(ticks[i]), second);
    EXPECT_LT(ticks[i] - second, kLate);
  }
}

TEST(PreciseTimers, ReconnectWaitsAreWholeSeconds) {
  FakeDaemon daemon;
  const quint16 port = daemon.port();
  daemon.stopListening();
  LogCapture log;
  ServiceIpc ipc(QHostAddress(QHostAddress::LocalHost), port, ServiceIpc::Timing{}, ownedByThisUser());

  waitForEarlyRoundingPhase();
  EXPECT_FALSE(QCoro::waitFor(ipc.connect()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.timesOf("[IPC] Connect failed").size() == 4; }, 12000));
  const auto failures = log.timesOf("[IPC] Connect failed");
  const std::chrono::seconds expected[] = {1s, 2s, 4s};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The failure is logged before the wait starts, and a refused attempt answers at once.
    const auto gap = failures[i + 1] - failures[i];
    EXPECT_GE(gap, expected[i]);
    EXPECT_LT(gap, expected[i] + kLate);
  }
}

}  // namespace
