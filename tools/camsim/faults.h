#pragma once
// Fault injection on the frame stream, each fault as a percentage of frames, with a
// seedable generator so that a run can be repeated.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace pavorik::camsim {

struct FaultRates {
  double drop = 0;       // the frame is not sent
  double truncate = 0;   // only a leading part of the frame is sent
  double corrupt = 0;    // some bytes of the frame are changed
  double garbage = 0;    // a datagram of random bytes goes out before the frame
  double empty = 0;      // an empty datagram goes out before the frame
  double duplicate = 0;  // the frame is sent twice

  bool Any() const { return drop > 0 || truncate > 0 || corrupt > 0 || garbage > 0 || empty > 0 || duplicate > 0; }
};

struct FaultCounts {
  std::uint64_t dropped = 0;
  std::uint64_t truncated = 0;
  std::uint64_t corrupted = 0;
  std::uint64_t garbage = 0;
  std::uint64_t empty = 0;
  std::uint64_t duplicated = 0;
};

class FaultInjector {
 public:
  using Send = std::function<void(std::string_view datagram)>;

  FaultInjector(FaultRates rates, std::uint64_t seed);

  // Hands the datagrams that stand for one frame to send, faults applied: nothing,
  // the frame, or the frame with extra datagrams before or after it. Each fault is
  // rolled on its own; a dropped frame is neither truncated, corrupted nor duplicated.
  void Deliver(std::string_view frame, const Send& send);

  const FaultCounts& Counts() const { return counts_; }

 private:
  bool Roll(double percent);

  FaultRates rates_;
  std::mt19937_64 rng_;
  std::string scratch_;  // reused for changed frames and garbage
  FaultCounts counts_;
};

}  // namespace pavorik::camsim
