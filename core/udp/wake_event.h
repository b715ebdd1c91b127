#pragma once
// An event that one thread sets to end another thread's wait for a socket at once
// (an eventfd on Linux, a Winsock event on Windows). Once set it stays set until cleared.
#include "udp/socket_platform.h"

namespace pavorik {

class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // Any thread. Failing to set it leaves the waiter to its own time-out.
  void Set();
  // The waiting thread.
  void Clear();
  // kNoEvent when the system could not make one: waits then end by time-out only.
  NativeEvent Native() const { return handle_; }

 private:
  NativeEvent handle_;
};

}  // namespace pavorik
