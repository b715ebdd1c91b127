#pragma once
// A clock that moves only when the test says so.
#include <atomic>

#include "platform/clock.h"

namespace pavorik::testing {

class ManualClock : public Clock {
 public:
  std::chrono::milliseconds Now() const override { return std::chrono::milliseconds(now_ms_.load()); }
  void Advance(std::chrono::milliseconds by) { now_ms_ += by.count(); }

 private:
  std::atomic<long long> now_ms_{1'000'000};
};

}  // namespace pavorik::testing
