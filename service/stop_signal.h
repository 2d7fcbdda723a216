#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace ostrivel {

// A one-shot signal telling a task to end, and a sleep that the signal cuts short. Copies share one
// signal, so the task keeps its copy while whoever may stop it keeps another.
//
// std::stop_source and condition_variable_any's stoppable wait would do the same, but Apple's libc++
// offers them only in its newest releases.
class StopSignal {
 public:
  StopSignal() : state_(std::make_shared<State>()) {}

  void requestStop();
  bool stopRequested() const;
  // Sleeps until `deadline` or the stop request, whichever comes first; true when stopped.
  bool sleepUntil(std::chrono::steady_clock::time_point deadline) const;
  // Sleeps until the stop request.
  void wait() const;

 private:
  struct State {
    std::mutex mu;
    std::condition_variable wake;
    bool stopped = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace ostrivel
