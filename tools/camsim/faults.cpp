/*
 * FaultInjector turns one frame into the datagrams a faulty link would carry, drawing every
 * decision from one seeded generator, so the same seed and frame sequence give the same faults.
 * Deliver may first send an empty datagram and then a garbage one, then rolls the drop, then
 * alters a copy of the frame in scratch_, sends it and may send it again, while counts_ tallies
 * each fault.
 */
#include "camsim/faults.h"

namespace pavorik::camsim {

FaultInjector::FaultInjector(FaultRates rates, std::uint64_t seed) : rates_(rates), rng_(seed) {}

bool FaultInjector::Roll(double percent) {
  if (percent <= 0) return false;
  if (percent >= 100) return true;
  // For 25, a draw in [0, 100) falls below 25 about one time in four.
  return std::uniform_real_distribution<double>(0.0, 100.0)(rng_) < percent;
}

void FaultInjector::Deliver(std::string_view frame, const Send& send) {
  // With no rate set the frame passes untouched and the generator is not drawn at all.
  if (!rates_.Any()) {
    send(frame);
    return;
  }
  if (Roll(rates_.empty)) {
    ++counts_.empty;
    send(std::string_view());
  }
  if (Roll(rates_.garbage)) {
    ++counts_.garbage;
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 2048)(rng_);
    scratch_.resize(size);
    for (char& ch : scratch_) ch = static_cast<char>(rng_() & 0xff);
    send(scratch_);
  }
  if (Roll(rates_.drop)) {
    ++counts_.dropped;
    return;
  }
  std::string_view out = frame;
  // A frame of n bytes keeps 1 to n-1 bytes, and Roll is drawn only when the length test passes.
  const bool truncate = frame.size() > 1 && Roll(rates_.truncate);
  const bool corrupt = !frame.empty() && Roll(rates_.corrupt);
  if (truncate || corrupt) {
    scratch_.assign(frame);
    if (truncate) {
      ++counts_.truncated;
      scratch_.resize(std::uniform_int_distribution<std::size_t>(1, frame.size() - 1)(rng_));
    }
    if (corrupt) {
      ++counts_.corrupted;
      const int changes = std::uniform_int_distribution<int>(1, 8)(rng_);
      std::uniform_int_distribution<std::size_t> where(0, scratch_.size() - 1);
      std::uniform_int_distribution<int> flip(1, 255);  // never 0: the byte always changes
      for (int i = 0; i < changes; ++i) scratch_[where(rng_)] ^= static_cast<char>(flip(rng_));
      // Two flips of one byte can cancel out; a corrupted frame must differ.
      if (std::string_view(scratch_) == frame.substr(0, scratch_.size())) scratch_[0] ^= 0x5a;
    }
    out = scratch_;
  }
  send(out);
  if (Roll(rates_.duplicate)) {
    ++counts_.duplicated;
    send(out);
  }
}

}  // namespace pavorik::camsim
