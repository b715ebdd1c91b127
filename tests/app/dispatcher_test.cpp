// The Qt dispatcher: worker threads reach the GUI thread, timers tick on Qt's loop, the
// pumped wait wakes for work, and shut-down releases waiting threads.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "app/qt_dispatcher.h"
#include "qt_test_app.h"

namespace pavorik {
namespace {

using testing::TestApp;
using testing::WaitFor;

// Invoke blocks the worker until the GUI thread runs the call. Nothing runs it except WaitFor
// pumping events on this thread, so the call can only complete inside WaitFor. Invoke's return is
// then true.
TEST(QtDispatcher, InvokeFromAWorkerRunsOnTheGuiThreadAndWaits) {
  TestApp();
  QtDispatcher dispatcher;
  const auto gui = std::this_thread::get_id();
  std::atomic<bool> ranOnGui{false}, returned{false}, result{false};
  std::thread worker([&] {
    result = dispatcher.Invoke([&] { ranOnGui = std::this_thread::get_id() == gui; });
    returned = true;
  });
  EXPECT_TRUE(WaitFor([&] { return returned.load(); }, 5000));
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_TRUE(ranOnGui);
}

// The worker only queues the 200 calls. They run on this thread while WaitFor pumps events, so
// seen is never touched by two threads. ASSERT_EQ stops at the first index out of order.
TEST(QtDispatcher, ManyPostsRunInOrderFromOneLoop) {
  TestApp();
  QtDispatcher dispatcher;
  std::vector<int> seen;
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) dispatcher.Post([&seen, i] { seen.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(WaitFor([&] { return seen.size() == 200; }, 5000));
  for (int i = 0; i < static_cast<int>(seen.size()); ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

// Without running a loop, one ProcessPending call runs both the dispatcher's own queue and a call
// queued through Qt.
TEST(QtDispatcher, ProcessPendingRunsQueuedWorkAndQtEvents) {
  TestApp();
  QtDispatcher dispatcher;
  bool posted = false, qtEvent = false;
  dispatcher.Post([&] { posted = true; });
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { qtEvent = true; }, Qt::QueuedConnection);
  dispatcher.ProcessPending();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(qtEvent);
}

// The post comes about 50 ms in. The loop waits again if WaitForWork wakes with nothing run.
// Finishing under 3000 ms shows the wait ended on the post rather than at its 5000 ms timeout.
TEST(QtDispatcher, WaitForWorkReturnsWhenAWorkerQueuesWork) {
  TestApp();
  QtDispatcher dispatcher;
  std::atomic<bool> ran{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dispatcher.Post([&] { ran = true; });
  });
  QElapsedTimer clock;
  clock.start();
  while (!ran && clock.elapsed() < 5000) {
    dispatcher.WaitForWork(std::chrono::milliseconds(5000));
    dispatcher.ProcessPending();
  }
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_LT(clock.elapsed(), 3000);
}

// With nothing queued, a 60 ms wait and a zero wait both return, the pair well under 2 s.
TEST(QtDispatcher, WaitForWorkReturnsAtItsTimeout) {
  TestApp();
  QtDispatcher dispatcher;
  QElapsedTimer clock;
  clock.start();
  dispatcher.WaitForWork(std::chrono::milliseconds(60));
  dispatcher.WaitForWork(std::chrono::milliseconds(0));
  EXPECT_LT(clock.elapsed(), 2000);
}

TEST(QtDispatcher, TimersTickOnTheLoopAndRestartWhenSwitchedOnAgain) {
  TestApp();
  QtDispatcher dispatcher;
  auto timer = dispatcher.CreateTimer();
  EXPECT_FALSE(timer->Enabled());
  int ticks = 0;
  timer->OnTimer = [&] { ++ticks; };
  timer->SetInterval(std::chrono::milliseconds(30));
  timer->SetEnabled(true);
  EXPECT_TRUE(timer->Enabled());
  EXPECT_TRUE(WaitFor([&] { return ticks >= 2; }, 5000));
  timer->SetEnabled(false);
  const int stopped = ticks;
  // A predicate that is never true makes WaitFor simply pump events for the whole 100 ms.
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(ticks, stopped);
  // Off and on again: a full period passes before the next tick.
  timer->SetInterval(std::chrono::milliseconds(400));
  timer->SetEnabled(true);
  // At 150 ms into a 400 ms period, off and on again restarts the period. After 300 ms more (450
  // ms since the first switch-on) no tick may have come.
  WaitFor([] { return false; }, 150);
  timer->SetEnabled(false);
  timer->SetEnabled(true);
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(ticks, stopped);
  EXPECT_TRUE(WaitFor([&] { return ticks > stopped; }, 5000));
  // Switching on a timer that is already on keeps its period going.
  const int before = ticks;
  // Switching on again every 100 ms for 600 ms must not restart the 400 ms period, or no tick
  // would ever arrive.
  for (int i = 0; i < 6; ++i) {
    WaitFor([] { return false; }, 100);
    timer->SetEnabled(true);
  }
  EXPECT_GT(ticks, before);
}

TEST(QtDispatcher, AnExceptionInQueuedWorkGoesToTheHandlerAndTheRestStillRuns) {
  TestApp();
  QtDispatcher dispatcher;
  std::string reported;
  // The handler receives what() of the exception thrown by queued work.
  dispatcher.SetExceptionHandler([&](const std::exception& e) { reported = e.what(); });
  bool second = false;
  std::thread worker([&] {
    dispatcher.Post([] { throw std::runtime_error("boom"); });
    dispatcher.Post([&] { second = true; });
  });
  worker.join();
  EXPECT_TRUE(WaitFor([&] { return second; }, 5000));
  EXPECT_EQ(reported, "boom");
}

TEST(QtDispatcher, ShutdownReleasesAWaitingInvokeUnrun) {
  TestApp();
  QtDispatcher dispatcher;
  std::atomic<int> result{-1};
  bool ran = false;
  std::thread worker([&] { result = dispatcher.Invoke([&] { ran = true; }) ? 1 : 0; });
  // The GUI thread does not run the loop: the call stays queued until shut-down.
  for (int i = 0; i < 5000 && dispatcher.PendingCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(dispatcher.PendingCount(), 1u);
  dispatcher.Shutdown();
  worker.join();
  EXPECT_EQ(result, 0);
  // Pumping events after Shutdown shows the call was dropped, not just delayed. Invoke already
  // returned false (result 0).
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace pavorik
