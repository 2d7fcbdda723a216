#pragma once

#include <cstddef>
#include <mutex>

namespace ostrivel {

// Memory that all clients together may hold in partial request lines and unsent messages, beyond a
// small allowance each. Hostile clients can use it up, but never more than it; ordinary clients live
// within their allowance and never touch it.
class MemoryBudget {
 public:
  explicit MemoryBudget(size_t limit) : limit_(limit) {}

  // Takes `bytes`; false (and nothing taken) when that would pass the limit.
  bool tryTake(size_t bytes);
  void give(size_t bytes);
  size_t used();

 private:
  std::mutex mu_;
  const size_t limit_;
  size_t used_ = 0;
};

// What one holder (a line buffer, a queue) takes from a MemoryBudget: its first `allowance` bytes are
// free, every byte beyond comes from the budget. Without a budget nothing is limited.
class BudgetShare {
 public:
  BudgetShare(MemoryBudget* budget, size_t allowance) : budget_(budget), allowance_(allowance) {}
  ~BudgetShare() { resize(0); }
  BudgetShare(const BudgetShare&) = delete;
  BudgetShare& operator=(const BudgetShare&) = delete;

  // Makes the holder's size `bytes`; false (and nothing changed) when the budget cannot cover it.
  // Shrinking always succeeds.
  bool resize(size_t bytes);

 private:
  MemoryBudget* const budget_;
  const size_t allowance_;
  size_t taken_ = 0;
};

}  // namespace ostrivel
