#include "stop_signal.h"

namespace ostrivel {

void StopSignal::requestStop() {
  {
    std::lock_guard lock(state_->mu);
    state_->stopped = true;
  }
  state_->wake.notify_all();
}

bool StopSignal::stopRequested() const {
  std::lock_guard lock(state_->mu);
  return state_->stopped;
}

bool StopSignal::sleepUntil(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(state_->mu);
  return state_->wake.wait_until(lock, deadline, [this] { return state_->stopped; });
}

void StopSignal::wait() const {
  std::unique_lock lock(state_->mu);
  state_->wake.wait(lock, [this] { return state_->stopped; });
}

}  // namespace ostrivel
