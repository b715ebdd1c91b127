// The socket's system calls with BSD sockets.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "udp/udp_socket.h"

namespace pavorik {

int UdpSocket::SystemError() { return errno; }

std::string UdpSocket::ErrorText(int error) {
  char text[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = strerror_r(error, text, sizeof text);
  return message ? message : "";
}

bool UdpSocket::CreateSocket() {
  if (IsOpen()) return Succeed();
  // SOCK_CLOEXEC keeps the descriptor from leaking into a program started by exec.
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return Fail(errno);
  // A time-out set while no socket existed is applied now.
  if (timeout_ms_ > 0) SetTimeout(timeout_ms_);
  return Succeed();
}

void UdpSocket::CloseSocket() {
  if (IsOpen()) ::close(fd_);
  fd_ = kNoSocket;
  buffer_.clear();
  // Buffered bytes and the default destination belong to this socket: a reopened one starts empty
  // and needs Connect again.
  has_destination_ = false;
}

void UdpSocket::SetTimeout(int ms) {
  timeout_ms_ = ms;
  if (!IsOpen()) return;
  // For example 2500 ms gives 2 s and 500000 µs.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool UdpSocket::WaitReadable(int ms, const WakeEvent* event) {
  if (!IsOpen()) return Fail(EBADF);
  // poll ignores the entries whose descriptor is -1.
  pollfd p[3] = {
      {fd_, POLLIN, 0}, {wake_ ? wake_->Native() : -1, POLLIN, 0}, {event ? event->Native() : -1, POLLIN, 0}};
  for (;;) {
    // A negative ms would make poll wait without end; clamped to 0 it only checks readiness.
    int rc = ::poll(p, 3, std::max(ms, 0));
    // The wake event is checked before the socket, so a stop ends the wait even with a datagram
    // ready; nothing reads the eventfd here, so it stays set.
    if (rc > 0 && p[1].revents != 0) return Fail(ETIMEDOUT);
    if (rc > 0 && p[0].revents != 0) return Succeed();
    if (rc >= 0) return Fail(ETIMEDOUT);
    if (errno != EINTR) return Fail(errno);
  }
}

bool UdpSocket::ReceiveDatagram(char* data, std::size_t capacity, std::size_t& got) {
  socklen_t length = sizeof remote_;
  ssize_t received = ::recvfrom(fd_, data, capacity, 0, reinterpret_cast<sockaddr*>(&remote_), &length);
  if (received < 0) return Fail(errno);
  got = static_cast<std::size_t>(received);
  return true;
}

bool UdpSocket::SendBuffer(const void* data, std::size_t size) {
  if (!IsOpen()) return Fail(EBADF);
  if (!has_destination_) return Fail(EDESTADDRREQ);
  ssize_t sent =
      ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
  if (sent < 0) return Fail(errno);
  return Succeed();
}

}  // namespace pavorik
