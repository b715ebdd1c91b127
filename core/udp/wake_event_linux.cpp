/*
 * Backs WakeEvent with a non-blocking eventfd: Set adds one to its counter, which makes it
 * readable to poll, and Clear reads the counter back to zero.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "udp/wake_event.h"

namespace pavorik {

WakeEvent::WakeEvent() : handle_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeEvent::~WakeEvent() {
  if (handle_ != kNoEvent) ::close(handle_);
}

void WakeEvent::Set() {
  const std::uint64_t one = 1;
  if (handle_ != kNoEvent && ::write(handle_, &one, sizeof one) < 0) return;
}

void WakeEvent::Clear() {
  std::uint64_t count = 0;
  if (handle_ != kNoEvent && ::read(handle_, &count, sizeof count) < 0) return;  // already clear
}

}  // namespace pavorik
