// The health check's stop signal: a stop cuts a sleep short, whoever holds which copy.
#include "stop_signal.h"

#include <gtest/gtest.h>

#include <thread>

namespace ostrivel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(StopSignal, SleepEndsAtTheDeadlineWhenNotStopped) {
  const StopSignal quit;
  const auto deadline = Clock::now() + 20ms;
  EXPECT_FALSE(quit.sleepUntil(deadline));
  EXPECT_GE(Clock::now(), deadline);
  EXPECT_FALSE(quit.stopRequested());
}

TEST(StopSignal, AStopThroughAnotherCopyWakesASleeper) {
  StopSignal quit;
  bool stopped = false;
  // A wait that only the stop can end; a lost wake-up leaves the test to its time-out.
  std::thread sleeper([copy = quit, &stopped] { stopped = copy.sleepUntil(Clock::now() + 1h); });
  std::thread waiter([copy = quit] { copy.wait(); });
  std::this_thread::sleep_for(20ms);
  quit.requestStop();
  sleeper.join();
  waiter.join();
  EXPECT_TRUE(stopped);
}

TEST(StopSignal, ASleepAfterTheStopReturnsAtOnce) {
  StopSignal quit;
  quit.requestStop();
  EXPECT_TRUE(quit.sleepUntil(Clock::now() + 1h));
  EXPECT_TRUE(StopSignal(quit).stopRequested());
}

}  // namespace
}  // namespace ostrivel
