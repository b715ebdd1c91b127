#include "udp/wake_event.h"

namespace pavorik {

// A manual-reset event: it stays set for every wait until cleared, as the stop must.
WakeEvent::WakeEvent() : handle_(::WSACreateEvent()) {}

WakeEvent::~WakeEvent() {
  if (handle_ != kNoEvent) ::WSACloseEvent(handle_);
}

void WakeEvent::Set() {
  if (handle_ != kNoEvent) ::WSASetEvent(handle_);
}

void WakeEvent::Clear() {
  if (handle_ != kNoEvent) ::WSAResetEvent(handle_);
}

}  // namespace pavorik
