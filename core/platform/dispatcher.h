#pragma once
// The owner thread's work queue. Worker threads reach the owner (window) thread only
// through it, and the owner thread handles pending work in the middle of long
// operations (the pumped waits) through it.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/timer.h"

namespace pavorik {

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;

  // Any thread. Runs fn on the owner thread and returns after it has run; on the
  // owner thread itself fn runs at once. Calls run in the order they were queued and
  // never coalesce. Returns false, without running fn, once the dispatcher is shut
  // down (also for a call that was waiting). fn must not block on a worker thread.
  virtual bool Invoke(std::function<void()> fn) = 0;

  // Any thread. Queues fn for the owner thread and returns at once; dropped after
  // shut-down.
  virtual void Post(std::function<void()> fn) = 0;

  // Owner thread only. Runs the work queued before the call, the ticks of timers that
  // are due (and a toolkit dispatcher's pending events). Work queued meanwhile waits
  // for the next call.
  virtual void ProcessPending() = 0;

  // Owner thread only. Returns once work is queued, a timer is due or the timeout has
  // passed; runs nothing.
  virtual void WaitForWork(std::chrono::milliseconds timeout) = 0;

  // Owner thread only. Sleeps without handling work.
  virtual void Sleep(std::chrono::milliseconds duration) = 0;

  virtual bool IsOwnerThread() const = 0;

  // Owner thread only. A new timer, off, with a period of 1000 ms.
  virtual std::unique_ptr<Timer> CreateTimer() = 0;

  // Owner thread only. Releases every waiting Invoke unrun and refuses later work;
  // threads that outlive the owner's loop end instead of waiting for ever.
  virtual void Shutdown() = 0;
};

}  // namespace pavorik
