/*
 * Worker threads append items to one mutex-guarded queue and the owner thread drains it in
 * ProcessPending, then fires the timers whose due time on the injected clock has passed. An Invoke
 * item carries a shared Completion. The owner marks it finished, or Shutdown marks it dropped, and
 * either change wakes the waiting caller through changed_. Timers add themselves to timers_ when
 * made and remove themselves when destroyed. WaitForWork sleeps no later than the earliest due
 * timer.
 */
#include "platform/queue_dispatcher.h"

#include <algorithm>

namespace pavorik {

// A timer on the dispatcher's clock; its ticks run inside ProcessPending.
class QueueDispatcher::ClockTimer : public Timer {
 public:
  // timers_ has no lock, so timers must be created and destroyed on the owner thread.
  explicit ClockTimer(QueueDispatcher& owner) : owner_(owner) { owner_.timers_.push_back(this); }
  ~ClockTimer() override { std::erase(owner_.timers_, this); }

  void SetEnabled(bool value) override {
    enabled_ = value;
    // Enabling puts the due point one interval after now. At 5000 ms with the default 1000 ms
    // interval, the first tick is due at 6000, and enabling again restarts the period.
    if (value) due_ = owner_.clock().Now() + interval_;
  }
  bool Enabled() const override { return enabled_; }
  void SetInterval(std::chrono::milliseconds interval) override {
    interval_ = interval;
    // A new interval on a running timer restarts its period from now.
    if (enabled_) due_ = owner_.clock().Now() + interval_;
  }

  bool enabled_ = false;
  std::chrono::milliseconds interval_{1000};
  std::chrono::milliseconds due_{0};

 private:
  QueueDispatcher& owner_;
};

struct QueueDispatcher::Completion {
  bool finished = false;  // fn ran (or threw)
  bool dropped = false;   // fn will never run
};

QueueDispatcher::QueueDispatcher(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), owner_(std::this_thread::get_id()) {}

QueueDispatcher::~QueueDispatcher() { Shutdown(); }

bool QueueDispatcher::Invoke(std::function<void()> fn) {
  if (IsOwnerThread()) {
    fn();
    return true;
  }
  // Shared by the waiter and the queued item, so it stays valid even after Shutdown has cleared
  // the queue while the waiter still reads it.
  auto completion = std::make_shared<Completion>();
  {
    std::lock_guard lock(mutex_);
    // Checked under the same lock that Shutdown sets it with, so an item is either refused here or
    // dropped by Shutdown, never left waiting.
    if (shut_down_) return false;
    queue_.push_back(Item{std::move(fn), completion});
  }
  changed_.notify_all();
  WakeForInvoke();
  std::unique_lock lock(mutex_);
  // finished and dropped are only written under mutex_, so the predicate reads them safely.
  changed_.wait(lock, [&] { return completion->finished || completion->dropped; });
  return completion->finished;
}

void QueueDispatcher::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return;
    queue_.push_back(Item{std::move(fn), nullptr});
  }
  changed_.notify_all();
  Wake();
}

void QueueDispatcher::ProcessPending() {
  std::deque<Item> batch;
  {
    std::lock_guard lock(mutex_);
    // The swap takes everything queued so far in one step. Work queued while the batch runs lands
    // in the emptied queue_ for the next call, so an item that reposts itself cannot keep this
    // loop going.
    batch.swap(queue_);
  }
  auto finish = [this](Item& item) {
    std::lock_guard lock(mutex_);
    // Also set when fn threw, so Invoke returns true for a call that ended in an exception.
    if (item.completion) item.completion->finished = true;
    changed_.notify_all();
  };
  while (!batch.empty()) {
    Item item = std::move(batch.front());
    batch.pop_front();
    try {
      item.fn();
    } catch (...) {
      // The waiter is released and the rest of the batch keeps its place in front;
      // the exception travels on to the owner's handler.
      finish(item);
      std::lock_guard lock(mutex_);
      // Putting the rest back in front of anything queued meanwhile keeps the original order for
      // the next call.
      queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
      throw;
    }
    finish(item);
  }
  FireDueTimers();
}

void QueueDispatcher::FireDueTimers() {
  // A tick may destroy or create timers: go by a copy and skip the ones gone since.
  const std::vector<ClockTimer*> timers = timers_;
  for (ClockTimer* timer : timers) {
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) continue;
    if (!timer->enabled_ || clock_->Now() < timer->due_) continue;
    // The next due point counts from now, not from the old one. A tick 3500 ms late with a 1000 ms
    // interval fires once and is next due 1000 ms from now, with no catching up.
    timer->due_ = clock_->Now() + timer->interval_;
    if (timer->OnTimer) timer->OnTimer();
  }
}

std::chrono::milliseconds QueueDispatcher::NextTimerDue() const {
  // The maximum stays when no timer is enabled; the wait is then bounded only by the timeout.
  auto next = std::chrono::milliseconds::max();
  for (const ClockTimer* timer : timers_) {
    if (timer->enabled_) next = std::min(next, timer->due_);
  }
  return next;
}

std::unique_ptr<Timer> QueueDispatcher::CreateTimer() { return std::make_unique<ClockTimer>(*this); }

void QueueDispatcher::WaitForWork(std::chrono::milliseconds timeout) {
  // At 10000 ms, a 500 ms timeout and a timer due at 10200 give a wait until 10200.
  WaitUntil(std::min(clock_->Now() + timeout, NextTimerDue()));
}

void QueueDispatcher::WaitUntil(std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  // A deadline already passed becomes a zero wait. The predicate returns at once if work is queued
  // or the dispatcher has shut down.
  changed_.wait_for(lock, std::max(deadline - clock_->Now(), std::chrono::milliseconds(0)),
                    [&] { return !queue_.empty() || shut_down_; });
}

void QueueDispatcher::Sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

bool QueueDispatcher::IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

void QueueDispatcher::Shutdown() {
  std::lock_guard lock(mutex_);
  shut_down_ = true;
  for (Item& item : queue_) {
    // Each waiting Invoke sees dropped and returns false; the functions are destroyed without
    // running.
    if (item.completion) item.completion->dropped = true;
  }
  queue_.clear();
  changed_.notify_all();
}

std::size_t QueueDispatcher::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace pavorik
