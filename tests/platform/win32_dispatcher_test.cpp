// What the Win32 dispatcher adds to the contract: its work and timers also run in a
// plain message loop (the program's own, a message box's), its timers are the window's,
// and ProcessPending leaves a quit request to the program's loop.
#include "platform/win32_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace pavorik {
namespace {

using namespace std::chrono_literals;

// A message loop that knows nothing of the dispatcher, as a modal loop would run:
// waits for messages and dispatches them until done() or the time bound.
template <class Done>
void RunPlainLoopUntil(Done done, std::chrono::milliseconds bound = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done() && std::chrono::steady_clock::now() < end) {
    ::MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

// Pumps through the dispatcher itself for the given time.
void PumpFor(Dispatcher& d, std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    d.WaitForWork(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
    d.ProcessPending();
  }
}

// A worker's Invoke is answered by the thread's ordinary message loop, on the owner
// thread, while the worker waits.
TEST(Win32Dispatcher, InvokeRunsInAPlainMessageLoop) {
  Win32Dispatcher d;
  const auto owner = std::this_thread::get_id();
  std::atomic<bool> returned{false}, result{false}, ranOnOwner{false};
  std::thread worker([&] {
    result = d.Invoke([&] { ranOnOwner = std::this_thread::get_id() == owner; });
    returned = true;
  });
  RunPlainLoopUntil([&] { return returned.load(); });
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_TRUE(ranOnOwner);
}

// An exception of work run by a plain loop goes to the handler, never through the
// window procedure, and the work queued behind it still runs.
TEST(Win32Dispatcher, ExceptionInAPlainLoopGoesToTheHandler) {
  Win32Dispatcher d;
  std::string reported;
  d.SetExceptionHandler([&](const std::exception& e) { reported = e.what(); });
  std::atomic<bool> second{false};
  std::thread worker([&] {
    d.Post([] { throw std::runtime_error("boom"); });
    d.Post([&] { second = true; });
  });
  worker.join();
  RunPlainLoopUntil([&] { return second.load(); });
  EXPECT_TRUE(second);
  EXPECT_EQ(reported, "boom");
}

// Timers tick in a plain loop and in ProcessPending; a timer switched off or destroyed
// ticks no more.
TEST(Win32Dispatcher, TimersTickInEveryLoopUntilOff) {
  Win32Dispatcher d;
  auto timer = d.CreateTimer();
  auto doomed = d.CreateTimer();
  EXPECT_FALSE(timer->Enabled());
  int ticks = 0, doomedTicks = 0;
  timer->OnTimer = [&] {
    ++ticks;
    doomed.reset();
  };
  doomed->OnTimer = [&] { ++doomedTicks; };
  timer->SetInterval(20ms);
  doomed->SetInterval(20ms);
  timer->SetEnabled(true);
  doomed->SetEnabled(true);
  EXPECT_TRUE(timer->Enabled());
  RunPlainLoopUntil([&] { return ticks >= 2; });
  EXPECT_GE(ticks, 2);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_LE(doomedTicks, 1);  // the same round may have ticked it before its end

  const int plainTicks = ticks;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 50 && ticks < plainTicks + 2; ++round) {
    d.WaitForWork(20s);
    d.ProcessPending();
  }
  EXPECT_GE(ticks, plainTicks + 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

  timer->SetEnabled(false);
  const int stopped = ticks;
  PumpFor(d, 150ms);
  EXPECT_EQ(ticks, stopped);
}

// Off and on again starts the period anew, so a timer restarted more often than its
// period never ticks; switching on a timer that is on keeps its period going.
TEST(Win32Dispatcher, TimerRestartStartsANewPeriod) {
  Win32Dispatcher d;
  auto timer = d.CreateTimer();
  int ticks = 0;
  timer->OnTimer = [&] { ++ticks; };
  timer->SetEnabled(true);  // 1000 ms by default
  for (int i = 0; i < 12; ++i) {
    PumpFor(d, 100ms);
    timer->SetEnabled(false);
    timer->SetEnabled(true);
  }
  EXPECT_EQ(ticks, 0);
  for (int i = 0; i < 40 && ticks == 0; ++i) {
    PumpFor(d, 100ms);
    timer->SetEnabled(true);
  }
  EXPECT_EQ(ticks, 1);
}

// A tick slower than its period does not keep ProcessPending going: each timer ticks at
// most once a call.
TEST(Win32Dispatcher, ATimerTicksAtMostOnceACall) {
  Win32Dispatcher d;
  auto timer = d.CreateTimer();
  int ticks = 0;
  timer->OnTimer = [&] {
    if (++ticks == 5) timer->SetEnabled(false);  // ends a loop that would go on
    std::this_thread::sleep_for(30ms);           // three periods
  };
  timer->SetInterval(10ms);
  timer->SetEnabled(true);
  for (int round = 0; round < 100 && ticks == 0; ++round) {
    d.WaitForWork(1000ms);
    d.ProcessPending();
  }
  EXPECT_EQ(ticks, 1);
}

// ProcessPending inside the program's loop must not swallow the request to quit.
TEST(Win32Dispatcher, ProcessPendingLeavesAQuitForTheProgramsLoop) {
  Win32Dispatcher d;
  bool ran = false;
  d.Post([&] { ran = true; });
  ::PostQuitMessage(3);
  d.ProcessPending();
  EXPECT_TRUE(ran);
  MSG message;
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
}  // namespace pavorik
