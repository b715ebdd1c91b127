#pragma once
// The owner thread's queue on a clock that moves only when the owner waits or
// sleeps: a 20-second countdown runs in microseconds and always the same way.
#include <memory>

#include "manual_clock.h"
#include "platform/queue_dispatcher.h"

namespace pavorik::testing {

class ManualDispatcher : public QueueDispatcher {
 public:
  explicit ManualDispatcher(std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>())
      : QueueDispatcher(clock), manual_(std::move(clock)) {}

  void Sleep(std::chrono::milliseconds duration) override { manual_->Advance(duration); }

  // Lets span pass as the window's message loop would: ticks and queued work run in
  // time order.
  void RunFor(std::chrono::milliseconds span) {
    const auto end = clock().Now() + span;
    for (int round = 0; round < 1'000'000 && clock().Now() < end; ++round) {
      WaitForWork(end - clock().Now());
      ProcessPending();
    }
    ProcessPending();
  }

  ManualClock& Clock() { return *manual_; }

 protected:
  void WaitUntil(std::chrono::milliseconds deadline) override {
    if (PendingCount() == 0 && deadline > clock().Now()) manual_->Advance(deadline - clock().Now());
  }

 private:
  std::shared_ptr<ManualClock> manual_;
};

}  // namespace pavorik::testing
