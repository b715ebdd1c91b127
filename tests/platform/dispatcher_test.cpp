// The owner-thread contract that every dispatcher keeps: the plain queue and, on
// Windows, the one on the Win32 message loop.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/queue_dispatcher.h"
#ifdef _WIN32
#include "platform/win32_dispatcher.h"
#endif

namespace pavorik {
namespace {

template <class D>
class DispatcherContract : public ::testing::Test {};

#ifdef _WIN32
using Dispatchers = ::testing::Types<QueueDispatcher, Win32Dispatcher>;
#else
using Dispatchers = ::testing::Types<QueueDispatcher>;
#endif
TYPED_TEST_SUITE(DispatcherContract, Dispatchers);

// Drives the owner loop until done() or a bounded number of rounds.
template <class Done>
void PumpUntil(Dispatcher& d, Done done) {
  for (int round = 0; round < 2000 && !done(); ++round) {
    d.WaitForWork(std::chrono::milliseconds(5));
    d.ProcessPending();
  }
}

// Invoke from a worker runs on the owner thread and returns only afterwards.
TYPED_TEST(DispatcherContract, InvokeRunsOnOwnerAndWaits) {
  TypeParam d;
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
TYPED_TEST(DispatcherContract, OwnerInvokeIsImmediateAndPostsKeepOrder) {
  TypeParam d;
  std::vector<int> order;
  d.Post([&] { order.push_back(1); });
  d.Invoke([&] { order.push_back(0); });
  d.Post([&] { order.push_back(2); });
  EXPECT_EQ(d.PendingCount(), 2u);
  d.ProcessPending();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// A worker's posts and invokes run in the order the worker queued them: an Invoke does
// not overtake the work posted before it.
TYPED_TEST(DispatcherContract, WorkerCallsRunInQueuedOrder) {
  TypeParam d;
  std::vector<int> order;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    d.Post([&] { order.push_back(1); });
    d.Invoke([&] { order.push_back(2); });
    d.Post([&] { order.push_back(3); });
    returned = true;
  });
  PumpUntil(d, [&] { return returned.load() && order.size() == 3; });
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A long wait for work ends as soon as a worker queues some.
TYPED_TEST(DispatcherContract, WaitForWorkWakesForAWorkersPost) {
  TypeParam d;
  std::atomic<bool> ran{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] { d.Post([&] { ran = true; }); });
  for (int round = 0; round < 3 && !ran; ++round) {
    d.WaitForWork(std::chrono::seconds(20));
    d.ProcessPending();
  }
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Work queued by a running item waits for the next round, so a self-posting item
// cannot hold the owner thread for ever.
TYPED_TEST(DispatcherContract, WorkQueuedDuringProcessingWaitsForNextRound) {
  TypeParam d;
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
TYPED_TEST(DispatcherContract, ThrowingItemReleasesWaiterAndKeepsRest) {
  TypeParam d;
  int later = 0;
  d.Post([] { throw std::runtime_error("boom"); });
  d.Post([&] { ++later; });
  EXPECT_THROW(d.ProcessPending(), std::runtime_error);
  EXPECT_EQ(later, 0);
  d.ProcessPending();
  EXPECT_EQ(later, 1);
}

// Shutdown releases a waiting worker unrun and refuses later work.
TYPED_TEST(DispatcherContract, ShutdownReleasesWaitersUnrun) {
  TypeParam d;
  std::atomic<int> result{-1};
  bool ran = false;
  std::thread worker([&] { result = d.Invoke([&] { ran = true; }) ? 1 : 0; });
  for (int i = 0; i < 5000 && d.PendingCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(d.PendingCount(), 1u);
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
