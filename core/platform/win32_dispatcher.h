#pragma once
// The owner-thread dispatcher on the Win32 message loop. A hidden message-only window
// on the owner thread takes the wake-ups: an Invoke arrives as the sent message 2525,
// a Post as a posted message, and timers are the window's own Win32 timers. So queued
// work and ticks run in every message loop of the thread (the program's own, and the
// modal loops of message boxes, menus and window moves), not only in ProcessPending.
#include <windows.h>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>

#include "platform/queue_dispatcher.h"

namespace pavorik {

class Win32Dispatcher : public QueueDispatcher {
 public:
  // Sent for every Invoke: the synchronous hand-over of packets and status events.
  static constexpr UINT kInvokeMessage = 2525;
  // Posted when the first Post after a hand-over is queued.
  static constexpr UINT kPostMessage = WM_APP + 1;

  // The constructing thread becomes the owner thread and owns the hidden window.
  // Throws std::system_error when the window cannot be made.
  Win32Dispatcher();
  ~Win32Dispatcher() override;

  // Where an exception thrown by queued work or a timer tick goes when a message loop
  // other than ProcessPending ran it (the application's central handler); unset, it is
  // swallowed. ProcessPending lets it travel on to its caller instead.
  void SetExceptionHandler(std::function<void(const std::exception&)> handler);

  // Handles the thread's pending window messages (ProcessMessages), due timers
  // included, then the queued work. A WM_QUIT ends the handling and stays queued for
  // the program's own loop.
  void ProcessPending() override;
  std::unique_ptr<Timer> CreateTimer() override;

 protected:
  void Wake() override;
  void WakeForInvoke() override;
  void WaitUntil(std::chrono::milliseconds deadline) override;

 private:
  class Win32Timer;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Runs the queued work; what remains after an exception gets a new wake-up.
  void RunQueued();
  void Tick(UINT_PTR id);
  // Runs work inside the window procedure, where no exception may pass.
  void RunReporting(const std::function<void()>& work);

  HWND window_ = nullptr;
  std::atomic<bool> post_wake_pending_{false};
  // True while ProcessPending's own PeekMessage runs: a sent 2525 then leaves the work
  // to ProcessPending, so that an exception reaches its caller.
  bool peeking_ = false;
  std::map<UINT_PTR, Win32Timer*> timers_;  // owner thread only
  UINT_PTR next_timer_id_ = 1;
  std::function<void(const std::exception&)> on_exception_;
};

}  // namespace pavorik
