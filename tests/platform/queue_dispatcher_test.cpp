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
