#pragma once
// Paints at most once a screen refresh. Frames can come faster than any screen shows
// them; each is still decoded and its texts set, but painting all of them would only
// cost the window's thread time. The last picture is always painted, at the latest one
// refresh interval after it came.
#include <algorithm>
#include <chrono>

#include "platform/clock.h"

namespace pavorik {

class PaintPacer {
 public:
  PaintPacer(const Clock& clock, std::chrono::milliseconds interval) : clock_(clock), interval_(interval) {}

  // A new picture waits: zero when it may be painted now, else how long to wait first.
  std::chrono::milliseconds Delay() const {
    if (!painted_) return std::chrono::milliseconds(0);
    const auto since = clock_.Now() - last_;
    return since >= interval_ ? std::chrono::milliseconds(0) : interval_ - since;
  }
  void Painted() {
    last_ = clock_.Now();
    painted_ = true;
  }
  // From the screen's refresh rate in hertz; a rate the system does not know is 60.
  static std::chrono::milliseconds IntervalFor(int hertz) {
    if (hertz <= 1) hertz = 60;
    return std::chrono::milliseconds(std::clamp(1000 / hertz, 4, 42));
  }

 private:
  const Clock& clock_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds last_{0};
  bool painted_ = false;
};

}  // namespace pavorik
