#include "platform/queue_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pavorik {
namespace {

// Drives the owner loop until done() or a bounded number of rounds.
template <class Done>
void PumpUntil(QueueDispatcher& d, Done done) {
  for (int round = 0; round < 2000 && !done(); ++round) {
    d.WaitForWork(std::chrono::milliseconds(5));
    d.ProcessPending();
  }
}

// Invoke from a worker runs on the owner thread and returns only afterwards.
TEST(QueueDispatcher, InvokeRunsOnOwnerAndWaits) {
  QueueDispatcher d;
  std::atomic<bool> returned{false};
  std::thread::id ranOn;
  std::thread worker([&] {
    EXPECT_TRUE(d.Invoke([&] { ranOn = std::this_thread::get_id(); }));
    returned = true;
  });
  PumpUntil(d, [&] { return returned.load(); });
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// On the owner thread Invoke runs at once; Post waits for ProcessPending, in order.
TEST(QueueDispatcher, OwnerInvokeIsImmediateAndPostsKeepOrder) {
  QueueDispatcher d;
  std::vector<int> order;
  d.Post([&] { order.push_back(1); });
  d.Invoke([&] { order.push_back(0); });
  d.Post([&] { order.push_back(2); });
  EXPECT_EQ(d.PendingCount(), 2u);
  d.ProcessPending();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// Work queued by a running item waits for the next round, so a self-posting item
// cannot hold the owner thread for ever.
TEST(QueueDispatcher, WorkQueuedDuringProcessingWaitsForNextRound) {
  QueueDispatcher d;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    d.Post(again);
  };
  d.Post(again);
  d.ProcessPending();
  EXPECT_EQ(runs, 1);
  d.ProcessPending();
  EXPECT_EQ(runs, 2);
}

// A throwing item releases its waiter and keeps the rest of the batch queued.
TEST(QueueDispatcher, ThrowingItemReleasesWaiterAndKeepsRest) {
  QueueDispatcher d;
  int later = 0;
  d.Post([] { throw std::runtime_error("boom"); });
  d.Post([&] { ++later; });
  EXPECT_THROW(d.ProcessPending(), std::runtime_error);
  EXPECT_EQ(later, 0);
  d.ProcessPending();
  EXPECT_EQ(later, 1);
}

// Shutdown releases a waiting worker unrun and refuses later work.
TEST(QueueDispatcher, ShutdownReleasesWaitersUnrun) {
  QueueDispatcher d;
  std::atomic<int> result{-1};
  bool ran = false;
  std::thread worker([&] { result = d.Invoke([&] { ran = true; }) ? 1 : 0; });
  while (d.PendingCount() == 0) std::this_thread::yield();
  d.Shutdown();
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_FALSE(ran);
  std::thread late([&] { result = d.Invoke([] {}) ? 1 : 0; });
  late.join();
  EXPECT_EQ(result.load(), 0);
}

}  // namespace
}  // namespace pavorik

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
