// Threads with one owner: joinAll returns only when every task has ended, nested ones included.
#include "task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace ostrivel {
namespace {

using namespace std::chrono_literals;

TEST(TaskGroup, JoinAllWaitsForEveryTaskAlsoThoseStartedByTasks) {
  std::atomic<int> ended{0};
  TaskGroup group;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(group.start([&] {
      std::this_thread::sleep_for(20ms);
      // Started while joinAll may already be waiting.
      group.start([&] {
        std::this_thread::sleep_for(20ms);
        ++ended;
      });
      ++ended;
    }));
  }
  group.joinAll();
  EXPECT_EQ(ended, 40);
  // The group is usable again afterwards.
  ASSERT_TRUE(group.start([&] { ++ended; }));
  group.joinAll();
  EXPECT_EQ(ended, 41);
}

}  // namespace
}  // namespace ostrivel
