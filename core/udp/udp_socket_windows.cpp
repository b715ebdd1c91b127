// The socket's system calls with Winsock 2. The socket is non-blocking and tells its
// arrivals through an event, so that a wait can also end on the owner's wake event;
// reads and sends happen only once the socket is ready.
#include <mswsock.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/wide_text.h"
#include "udp/udp_socket.h"

namespace pavorik {
namespace {

// Winsock is started once for the whole process and never stopped: threads that outlive
// main may still hold sockets, and the system releases Winsock when the process ends.
int StartWinsock() {
  static const int error = [] {
    WSADATA data{};
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return error;
}

// True when the socket is ready for the given direction right now.
bool ReadyNow(SOCKET socket, bool forWriting, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  return ::select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &wait) > 0;
}

}  // namespace

int UdpSocket::SystemError() { return ::WSAGetLastError(); }

std::string UdpSocket::ErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? text : L"", length);
  if (text) ::LocalFree(text);
  // The system's texts end with a line break.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) return "Socket error " + std::to_string(error);
  return Utf8FromWide(message);
}

bool UdpSocket::CreateSocket() {
  if (IsOpen()) return Succeed();
  if (const int error = StartWinsock(); error != 0) return Fail(error);
  fd_ = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (fd_ == INVALID_SOCKET) return Fail(SystemError());
  // Windows ends the next read with WSAECONNRESET when an earlier send met a closed
  // port; a camera that is gone must not stop reception, so that report is turned off.
  BOOL report = FALSE;
  DWORD returned = 0;
  ::WSAIoctl(fd_, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  u_long nonBlocking = 1;
  readable_ = ::WSACreateEvent();
  if (::ioctlsocket(fd_, FIONBIO, &nonBlocking) != 0 || readable_ == WSA_INVALID_EVENT ||
      ::WSAEventSelect(fd_, readable_, FD_READ) != 0) {
    const int error = SystemError();
    CloseSocket();
    return Fail(error);
  }
  if (timeout_ms_ > 0) SetTimeout(timeout_ms_);
  return Succeed();
}

void UdpSocket::CloseSocket() {
  if (IsOpen()) ::closesocket(fd_);
  if (readable_ != WSA_INVALID_EVENT) ::WSACloseEvent(readable_);
  fd_ = kNoSocket;
  readable_ = kNoEvent;
  buffer_.clear();
  has_destination_ = false;
}

void UdpSocket::SetTimeout(int ms) {
  timeout_ms_ = ms;
  if (!IsOpen()) return;
  const DWORD value = static_cast<DWORD>(std::max(ms, 0));
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value), sizeof value);
}

bool UdpSocket::WaitReadable(int ms, const WakeEvent* event) {
  if (!IsOpen()) return Fail(WSAENOTSOCK);
  // The wake events come first: when one is set the wait ends as a time-out even with
  // a datagram ready, as a stop must.
  WSAEVENT events[3];
  DWORD wakeCount = 0;
  if (wake_ && wake_->Native() != kNoEvent) events[wakeCount++] = wake_->Native();
  if (event && event->Native() != kNoEvent) events[wakeCount++] = event->Native();
  events[wakeCount] = readable_;
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;) {
    if (wakeCount > 0 && ::WSAWaitForMultipleEvents(wakeCount, events, FALSE, 0, FALSE) < WSA_WAIT_EVENT_0 + wakeCount)
      return Fail(WSAETIMEDOUT);
    // Winsock sets the event once per arrival since the last read, so it may still be
    // set for a datagram read meanwhile: cleared first, then the socket itself is asked.
    ::WSAResetEvent(readable_);
    if (ReadyNow(fd_, false, 0)) return Succeed();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return Fail(WSAETIMEDOUT);
    const DWORD rc = ::WSAWaitForMultipleEvents(wakeCount + 1, events, FALSE, static_cast<DWORD>(left), FALSE);
    if (rc == WSA_WAIT_TIMEOUT) return Fail(WSAETIMEDOUT);
    if (rc == WSA_WAIT_FAILED) return Fail(SystemError());
  }
}

bool UdpSocket::ReceiveDatagram(char* data, std::size_t capacity, std::size_t& got) {
  int length = sizeof remote_;
  const int received = ::recvfrom(fd_, data, static_cast<int>(std::min<std::size_t>(capacity, INT_MAX)), 0,
                                  reinterpret_cast<sockaddr*>(&remote_), &length);
  if (received == SOCKET_ERROR) return Fail(SystemError());
  got = static_cast<std::size_t>(received);
  return true;
}

bool UdpSocket::SendBuffer(const void* data, std::size_t size) {
  if (!IsOpen()) return Fail(WSAENOTSOCK);
  if (!has_destination_) return Fail(WSAEDESTADDRREQ);
  if (size > INT_MAX) return Fail(WSAEMSGSIZE);
  auto send = [&] {
    return ::sendto(fd_, static_cast<const char*>(data), static_cast<int>(size), 0,
                    reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
  };
  int sent = send();
  // The socket does not block: a full send buffer is waited out for the send time-out,
  // as a blocking send would.
  if (sent == SOCKET_ERROR && SystemError() == WSAEWOULDBLOCK && ReadyNow(fd_, true, timeout_ms_)) sent = send();
  if (sent == SOCKET_ERROR) return Fail(SystemError());
  return Succeed();
}

}  // namespace pavorik
