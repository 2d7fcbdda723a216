#include "task_group.h"

#include <system_error>

namespace ostrivel {

bool TaskGroup::start(std::function<void()> task) {
  joinEnded();
  std::lock_guard lock(mu_);
  running_.emplace_back();
  const auto self = std::prev(running_.end());
  try {
    // The thread's handle is stored under the lock that the thread takes when its task has ended.
    *self = std::thread([this, self, task = std::move(task)] {
      task();
      std::lock_guard lock(mu_);
      ended_.push_back(std::move(*self));
      running_.erase(self);
      taskEnded_.notify_all();
    });
  } catch (const std::system_error&) {
    running_.erase(self);
    return false;
  }
  return true;
}

void TaskGroup::joinAll() {
  std::unique_lock lock(mu_);
  while (!running_.empty() || !ended_.empty()) {
    if (ended_.empty()) {
      taskEnded_.wait(lock);
      continue;
    }
    std::vector<std::thread> ended;
    ended.swap(ended_);
    lock.unlock();
    for (auto& t : ended) t.join();
    lock.lock();
  }
}

void TaskGroup::joinEnded() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mu_);
    ended.swap(ended_);
  }
  for (auto& t : ended) t.join();
}

}  // namespace ostrivel
