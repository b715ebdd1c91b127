// The plain queue's timers on a clock that the test advances.
#include <gtest/gtest.h>

#include <vector>

#include "manual_dispatcher.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

// Ticks come once a period while on; switching off and on restarts the period; a
// late tick is not repeated.
TEST(DispatcherTimer, TicksOncePerPeriodAndRestarts) {
  ManualDispatcher d;
  auto timer = d.CreateTimer();
  std::vector<long long> ticks;
  timer->OnTimer = [&] { ticks.push_back(d.Clock().Now().count()); };
  const long long start = d.Clock().Now().count();
  timer->SetEnabled(true);
  d.RunFor(2500ms);
  EXPECT_EQ(ticks, (std::vector<long long>{start + 1000, start + 2000}));
  timer->SetEnabled(false);
  timer->SetEnabled(true);  // restarts at start + 2500
  d.RunFor(1000ms);
  EXPECT_EQ(ticks.back(), start + 3500);
  timer->SetEnabled(false);
  d.RunFor(5000ms);
  EXPECT_EQ(ticks.size(), 3u);

  timer->SetEnabled(true);
  d.Clock().Advance(3500ms);  // the owner was busy for three periods
  d.ProcessPending();
  d.ProcessPending();
  EXPECT_EQ(ticks.size(), 4u);
}

// A tick may destroy another timer; that timer does not tick afterwards.
TEST(DispatcherTimer, TickMayDestroyATimer) {
  ManualDispatcher d;
  auto first = d.CreateTimer();
  auto second = d.CreateTimer();
  int secondTicks = 0;
  first->OnTimer = [&] { second.reset(); };
  second->OnTimer = [&] { ++secondTicks; };
  first->SetEnabled(true);
  second->SetEnabled(true);
  d.RunFor(1500ms);
  EXPECT_EQ(secondTicks, 0);
}

}  // namespace
}  // namespace pavorik::testing
