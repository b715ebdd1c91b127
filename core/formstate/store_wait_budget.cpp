#include "formstate/store_wait_budget.h"

#include <algorithm>
#include <thread>

namespace pavorik {

StoreWaitBudget::StoreWaitBudget(std::chrono::milliseconds total, Sleeper sleep)
    : FLeft(std::max(total, std::chrono::milliseconds(0))), FSleep(std::move(sleep)) {
  if (!FSleep) FSleep = [](std::chrono::milliseconds step) { std::this_thread::sleep_for(step); };
}

bool StoreWaitBudget::WaitBeforeRetry(int attempt) {
  // Short steps first, since most holders are another writer that is done within
  // milliseconds; longer ones after, so that a long hold costs few tries.
  std::chrono::milliseconds step(1LL << std::clamp(attempt, 0, 6));
  {
    std::lock_guard lock(FMutex);
    if (FLeft <= std::chrono::milliseconds(0)) return false;
    step = std::min(step, FLeft);
    FLeft -= step;
  }
  FSleep(step);
  return true;
}

std::chrono::milliseconds StoreWaitBudget::Left() const {
  std::lock_guard lock(FMutex);
  return FLeft;
}

}  // namespace pavorik
