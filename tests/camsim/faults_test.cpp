/*
 * Drives FaultInjector directly, collecting each datagram its Deliver callback is handed for one
 * frame or many. Rates are percentages per frame: at 100 a fault always fires, so single-frame
 * outcomes can be compared exactly, while lower rates are checked over 2000 frames against
 * expected counts and for exact repeats from the seed.
 */
#include "camsim/faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pavorik::camsim {
namespace {

// A fresh injector per call, always from seed 7, so no state carries from one check to the next.
std::vector<std::string> DeliverOnce(const FaultRates& rates, const std::string& frame, std::uint64_t seed = 7) {
  FaultInjector injector(rates, seed);
  std::vector<std::string> out;
  injector.Deliver(frame, [&](std::string_view d) { out.emplace_back(d); });
  return out;
}

// At 100 % each fault shows in what goes out for one frame.
TEST(CamsimFaults, EachFaultChangesWhatGoesOut) {
  const std::string frame(1000, 'F');
  EXPECT_EQ(DeliverOnce({}, frame), std::vector<std::string>{frame});
  EXPECT_TRUE(DeliverOnce({.drop = 100}, frame).empty());

  // Truncation must keep a nonempty proper prefix of the frame, never the whole frame or nothing.
  auto out = DeliverOnce({.truncate = 100}, frame);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_GT(out[0].size(), 0u);
  EXPECT_LT(out[0].size(), frame.size());
  EXPECT_EQ(out[0], frame.substr(0, out[0].size()));

  out = DeliverOnce({.corrupt = 100}, frame);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), frame.size());
  EXPECT_NE(out[0], frame);

  // Garbage adds a nonempty datagram ahead of the real frame, which still goes out unchanged.
  out = DeliverOnce({.garbage = 100}, frame);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FALSE(out[0].empty());
  EXPECT_NE(out[0], frame);
  EXPECT_EQ(out[1], frame);

  out = DeliverOnce({.empty = 100}, frame);
  EXPECT_EQ(out, (std::vector<std::string>{"", frame}));

  out = DeliverOnce({.duplicate = 100}, frame);
  EXPECT_EQ(out, (std::vector<std::string>{frame, frame}));

  // A dropped frame is not duplicated; extra datagrams still go out.
  out = DeliverOnce({.drop = 100, .empty = 100, .duplicate = 100}, frame);
  // The empty datagram survives while both the frame and its copy vanish.
  EXPECT_EQ(out, std::vector<std::string>{""});
}

// Rates hold over many frames, and a seed repeats a run exactly.
TEST(CamsimFaults, RatesHoldAndSeedsRepeat) {
  const FaultRates rates{.drop = 30, .corrupt = 10};
  auto run = [&](std::uint64_t seed) {
    FaultInjector injector(rates, seed);
    std::string trace;
    for (int i = 0; i < 2000; ++i) {
      bool sent = false;
      // The comma operator both marks that a datagram came and appends o for the unchanged frame
      // or c for an altered one; a frame that produced no callback becomes a dash below.
      injector.Deliver("frame-bytes",
                       [&](std::string_view d) { sent = true, trace += d == "frame-bytes" ? 'o' : 'c'; });
      if (!sent) trace += '-';
    }
    return std::pair(trace, injector.Counts());
  };
  const auto [trace, counts] = run(42);
  EXPECT_GT(counts.dropped, 500u);
  EXPECT_LT(counts.dropped, 700u);
  EXPECT_EQ(counts.dropped, static_cast<std::uint64_t>(std::count(trace.begin(), trace.end(), '-')));
  EXPECT_EQ(counts.corrupted, static_cast<std::uint64_t>(std::count(trace.begin(), trace.end(), 'c')));
  // 10 % of the roughly 1400 frames left after 30 % drops is about 140, so this window is centred
  // on corruption of sent frames only.
  EXPECT_GT(counts.corrupted, 90u);
  EXPECT_LT(counts.corrupted, 200u);
  // The same seed gives the same trace character for character, and a different seed gives
  // another.
  EXPECT_EQ(run(42).first, trace);
  EXPECT_NE(run(43).first, trace);
}

}  // namespace
}  // namespace pavorik::camsim
