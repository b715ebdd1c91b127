#pragma once
// Live figures of the shown camera: frames per second and kilobits per second over the
// last interval, damaged frames, frames the kernel dropped, and the last frame's size
// and decode time. Counting a frame is a few additions; the figures are worked out
// only when sampled (twice a second while they are shown).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pavorik {

struct StatisticsSample {
  double frames_per_second = 0;
  double kilobits_per_second = 0;
  std::uint64_t damaged = 0;
  std::optional<std::uint64_t> lost;  // none where the platform does not tell
  std::size_t last_frame_bytes = 0;
  std::chrono::microseconds last_decode_time{0};
};

class FrameStatistics {
 public:
  void FrameArrived(std::size_t bytes, bool damaged, std::chrono::microseconds decodeTime);
  // The figures since the previous sample (the first sample starts the interval and
  // shows no rates yet). lost is the kernel's count, passed through.
  StatisticsSample Sample(std::chrono::milliseconds now, std::optional<std::uint64_t> lost);

 private:
  std::uint64_t frames_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t damaged_ = 0;
  std::size_t last_bytes_ = 0;
  std::chrono::microseconds last_decode_{0};
  std::optional<std::chrono::milliseconds> sampled_at_;
  std::uint64_t sampled_frames_ = 0;
  std::uint64_t sampled_bytes_ = 0;
};

// The lines drawn over the picture, e.g. "25.0 fps   1234 kbit/s".
std::vector<std::string> StatisticsLines(const StatisticsSample& sample);

}  // namespace pavorik
