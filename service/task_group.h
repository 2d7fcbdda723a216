#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrivel {

// Threads with one owner: each task runs on a thread of its own, and joinAll() waits for every one of
// them. Threads of tasks that have ended are joined as new ones start, so a long-lived group holds
// only the running ones.
class TaskGroup {
 public:
  TaskGroup() = default;
  ~TaskGroup() { joinAll(); }
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Runs `task` on a new thread; false when no thread can be had (the task then does not run).
  bool start(std::function<void()> task);
  // Waits until every task started so far, and every task those start, has ended.
  void joinAll();

 private:
  void joinEnded();

  std::mutex mu_;
  std::condition_variable taskEnded_;
  std::list<std::thread> running_;
  std::vector<std::thread> ended_;
};

}  // namespace ostrivel
