#pragma once
// A dispatcher over a plain queue (mutex, condition variable). The core's tools and
// tests use it as it is; a toolkit dispatcher derives from it and overrides Wake to
// get its own event loop to call ProcessPending.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/dispatcher.h"

namespace pavorik {

class QueueDispatcher : public Dispatcher {
 public:
  // The constructing thread becomes the owner thread. Timers run on the given clock.
  explicit QueueDispatcher(std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>());
  ~QueueDispatcher() override;

  bool Invoke(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;
  void ProcessPending() override;
  void WaitForWork(std::chrono::milliseconds timeout) override;
  void Sleep(std::chrono::milliseconds duration) override;
  bool IsOwnerThread() const override;
  void Shutdown() override;
  std::unique_ptr<Timer> CreateTimer() override;

  // Number of queued items not yet run; for tests and diagnostics.
  std::size_t PendingCount() const;

 protected:
  // Called after an item was queued, on the queuing thread, without the lock held.
  virtual void Wake() {}
  // The same after an Invoke was queued, whose caller now waits for it.
  virtual void WakeForInvoke() { Wake(); }
  // Owner thread. Waits until work is queued or the clock reaches deadline.
  virtual void WaitUntil(std::chrono::milliseconds deadline);

  Clock& clock() const { return *clock_; }

 private:
  class ClockTimer;
  struct Completion;
  struct Item {
    std::function<void()> fn;
    std::shared_ptr<Completion> completion;  // set for Invoke
  };

  void FireDueTimers();
  // Earliest tick of an enabled timer, or far in the future.
  std::chrono::milliseconds NextTimerDue() const;

  std::shared_ptr<Clock> clock_;
  std::vector<ClockTimer*> timers_;  // owner thread only
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  bool shut_down_ = false;
  const std::thread::id owner_;
};

}  // namespace pavorik
