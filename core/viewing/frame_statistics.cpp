/*
 * FrameArrived only adds to running totals and keeps the latest frame's size and decode time.
 * Sample turns the totals into rates by comparing them with the snapshot taken at the previous
 * sample, then moves that snapshot forward. StatisticsLines formats a sample into three text
 * lines.
 */
#include "viewing/frame_statistics.h"

#include <cstdio>

namespace pavorik {

void FrameStatistics::FrameArrived(std::size_t bytes, bool damaged, std::chrono::microseconds decodeTime) {
  ++frames_;
  bytes_ += bytes;
  if (damaged) ++damaged_;
  last_bytes_ = bytes;
  last_decode_ = decodeTime;
}

StatisticsSample FrameStatistics::Sample(std::chrono::milliseconds now, std::optional<std::uint64_t> lost) {
  StatisticsSample sample;
  // Rates stay 0 on the first sample and whenever now is not later than the previous sample time.
  // The snapshot still advances in both cases.
  if (sampled_at_ && now > *sampled_at_) {
    const double seconds = std::chrono::duration<double>(now - *sampled_at_).count();
    sample.frames_per_second = static_cast<double>(frames_ - sampled_frames_) / seconds;
    // For example, 250,000 bytes over 2 s: 250000×8/1000 = 2000 kbit, divided by 2 s gives 1000
    // kbit/s.
    sample.kilobits_per_second = static_cast<double>(bytes_ - sampled_bytes_) * 8 / 1000 / seconds;
  }
  sampled_at_ = now;
  sampled_frames_ = frames_;
  sampled_bytes_ = bytes_;
  sample.damaged = damaged_;
  sample.lost = lost;
  sample.last_frame_bytes = last_bytes_;
  sample.last_decode_time = last_decode_;
  return sample;
}

std::vector<std::string> StatisticsLines(const StatisticsSample& s) {
  char line[3][96];
  std::snprintf(line[0], sizeof line[0], "%.1f fps   %.0f kbit/s", s.frames_per_second, s.kilobits_per_second);
  const std::string lost = s.lost ? std::to_string(*s.lost) : "n/a";
  std::snprintf(line[1], sizeof line[1], "damaged %llu   lost %s", static_cast<unsigned long long>(s.damaged),
                lost.c_str());
  std::snprintf(line[2], sizeof line[2], "last %.1f KB   decode %.2f ms",
                static_cast<double>(s.last_frame_bytes) / 1024, static_cast<double>(s.last_decode_time.count()) / 1000);
  return {line[0], line[1], line[2]};
}

}  // namespace pavorik
