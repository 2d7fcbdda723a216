#include "memory_budget.h"

namespace ostrivel {

bool MemoryBudget::tryTake(size_t bytes) {
  std::lock_guard lock(mu_);
  if (bytes > limit_ - used_) return false;
  used_ += bytes;
  return true;
}

void MemoryBudget::give(size_t bytes) {
  std::lock_guard lock(mu_);
  used_ -= bytes;
}

size_t MemoryBudget::used() {
  std::lock_guard lock(mu_);
  return used_;
}

bool BudgetShare::resize(size_t bytes) {
  if (budget_ == nullptr) return true;
  const size_t wanted = bytes > allowance_ ? bytes - allowance_ : 0;
  if (wanted > taken_) {
    if (!budget_->tryTake(wanted - taken_)) return false;
  } else {
    budget_->give(taken_ - wanted);
  }
  taken_ = wanted;
  return true;
}

}  // namespace ostrivel
