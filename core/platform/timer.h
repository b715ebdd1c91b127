#pragma once
// A periodic timer whose ticks run on the owner thread, among its pending work.
#include <chrono>
#include <functional>

namespace pavorik {

class Timer {
 public:
  virtual ~Timer() = default;

  // Owner thread. Switching a timer on starts a new period; switching it off and on
  // again restarts the period.
  virtual void SetEnabled(bool value) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetInterval(std::chrono::milliseconds interval) = 0;

  // Runs on the owner thread once per period while enabled. A tick that is late is
  // not repeated: ticks never pile up.
  std::function<void()> OnTimer;
};

}  // namespace pavorik
