#pragma once
// Millisecond tick source; tests substitute a clock that they advance by hand.
#include <chrono>

namespace pavorik {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed point; never goes back.
  virtual std::chrono::milliseconds Now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  std::chrono::milliseconds Now() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

}  // namespace pavorik
