#pragma once
// How long the per-user store may still wait, all waits together, for another program that
// holds its database. A store found locked for the whole budget is not waited for again:
// later reads and writes try once and give up at once, so a start waits once at most.
// Thread-safe; store objects share one budget to share its limit.
#include <chrono>
#include <functional>
#include <mutex>

namespace pavorik {

class StoreWaitBudget {
 public:
  using Sleeper = std::function<void(std::chrono::milliseconds)>;

  // sleep: how a step is waited; tests count the steps instead of sleeping them.
  explicit StoreWaitBudget(std::chrono::milliseconds total, Sleeper sleep = {});

  // Called each time an operation finds the database held; attempt counts from 0 within
  // the operation. Waits one step and returns true (try again), or returns false when the
  // budget is spent.
  bool WaitBeforeRetry(int attempt);

  std::chrono::milliseconds Left() const;

 private:
  mutable std::mutex FMutex;
  std::chrono::milliseconds FLeft;
  Sleeper FSleep;
};

}  // namespace pavorik
