#include "udp/udp_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

namespace pavorik {
namespace {

std::string ErrorText(int error) {
  char text[256] = {};
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* message = strerror_r(error, text, sizeof text);
  return message ? message : "";
}

bool ParsePort(const std::string& text, std::uint16_t& port) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

UdpSocket::UdpSocket() { buffer_.reserve(kMaxDatagram); }

UdpSocket::~UdpSocket() { CloseSocket(); }

bool UdpSocket::Fail(int error) { return FailText(error, ErrorText(error)); }

bool UdpSocket::FailText(int error, std::string text) {
  last_error_ = error;
  last_error_desc_ = std::move(text);
  return false;
}

bool UdpSocket::Succeed() {
  last_error_ = 0;
  last_error_desc_.clear();
  return true;
}

bool UdpSocket::CreateSocket() {
  if (fd_ >= 0) return Succeed();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return Fail(errno);
  if (timeout_ms_ > 0) SetTimeout(timeout_ms_);
  return Succeed();
}

bool UdpSocket::Resolve(const std::string& address, const std::string& port, sockaddr_in& out, int& error,
                        std::string& text) {
  std::uint16_t number = 0;
  if (!ParsePort(port, number)) {
    error = EINVAL;
    text = "Invalid port \"" + port + "\": not a number from 0 to 65535";
    return false;
  }
  out = {};
  out.sin_family = AF_INET;
  out.sin_port = htons(number);
  if (address.empty()) {
    error = EDESTADDRREQ;
    text = ErrorText(error);
    return false;
  }
  if (::inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1) return true;
  // Names are not looked up: addresses reach us from the network (discovery answers),
  // and a lookup would send their text to name servers.
  error = EINVAL;
  text = "Invalid address \"" + address + "\": not a dotted IPv4 address";
  return false;
}

bool UdpSocket::Bind(const std::string& address, const std::string& port) {
  if (!CreateSocket()) return false;
  sockaddr_in local{};
  int error = 0;
  std::string text;
  if (!Resolve(address, port, local, error, text)) return FailText(error, std::move(text));
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return Fail(errno);
  return Succeed();
}

void UdpSocket::CloseSocket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  has_destination_ = false;
}

void UdpSocket::SetTimeout(int ms) {
  timeout_ms_ = ms;
  if (fd_ < 0) return;
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void UdpSocket::SetMulticastTTL(int ttl) {
  if (fd_ >= 0) ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
}

void UdpSocket::EnableBroadcast(bool enable) {
  if (!CreateSocket()) return;
  int flag = enable ? 1 : 0;
  if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &flag, sizeof flag) != 0) Fail(errno);
}

void UdpSocket::SetReceiveBufferSize(int bytes) {
  if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool UdpSocket::WaitReadable(int ms, int event_fd) {
  if (fd_ < 0) return Fail(EBADF);
  // poll ignores the entries whose descriptor is -1.
  pollfd p[3] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}, {event_fd, POLLIN, 0}};
  for (;;) {
    int rc = ::poll(p, 3, std::max(ms, 0));
    if (rc > 0 && p[1].revents != 0) return Fail(ETIMEDOUT);
    if (rc > 0 && p[0].revents != 0) return Succeed();
    if (rc >= 0) return Fail(ETIMEDOUT);
    if (errno != EINTR) return Fail(errno);
  }
}

bool UdpSocket::CanRead(int ms) {
  // Nothing to read yet is an answer, not an error: LastError stays 0 then.
  if (WaitReadable(ms)) return true;
  if (last_error_ == ETIMEDOUT) Succeed();
  return false;
}

bool UdpSocket::CanReadEx(int ms) {
  if (!buffer_.empty()) return Succeed();
  return CanRead(ms);
}

bool UdpSocket::CanReadExOrEvent(int ms, int event_fd) {
  if (!buffer_.empty()) return Succeed();
  if (WaitReadable(ms, event_fd)) return true;
  if (last_error_ == ETIMEDOUT) Succeed();
  return false;
}

bool UdpSocket::ReadDatagramIntoBuffer(int ms) {
  if (buffer_.size() > kMaxBuffered) {
    // A peer that never sends the terminator must not grow the buffer without end.
    buffer_.clear();
    return Fail(EMSGSIZE);
  }
  if (!WaitReadable(ms)) return false;
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kMaxDatagram);
  socklen_t length = sizeof remote_;
  ssize_t got = ::recvfrom(fd_, buffer_.data() + old, kMaxDatagram, 0, reinterpret_cast<sockaddr*>(&remote_), &length);
  if (got < 0) {
    int error = errno;
    buffer_.resize(old);
    return Fail(error);
  }
  buffer_.resize(old + static_cast<std::size_t>(got));
  if (convert_line_end_ && skip_leading_lf_ && got > 0) {
    // A CR that ended the previous datagram and an LF that starts this one are one line end.
    if (buffer_[old] == '\n') buffer_.erase(old, 1);
    skip_leading_lf_ = false;
  }
  return Succeed();
}

bool UdpSocket::RecvPacketInto(std::string& out, int ms) {
  if (!buffer_.empty()) {
    out.swap(buffer_);
    buffer_.clear();
    return Succeed();
  }
  out.clear();
  if (!WaitReadable(ms)) return false;
  out.resize(kMaxDatagram);
  socklen_t length = sizeof remote_;
  ssize_t got = ::recvfrom(fd_, out.data(), kMaxDatagram, 0, reinterpret_cast<sockaddr*>(&remote_), &length);
  if (got < 0) {
    int error = errno;
    out.clear();
    return Fail(error);
  }
  out.resize(static_cast<std::size_t>(got));
  return Succeed();
}

std::string UdpSocket::RecvPacket(int ms) {
  std::string out;
  RecvPacketInto(out, ms);
  return out;
}

std::string UdpSocket::ReadPiece(int ms, const std::function<bool(std::string& piece)>& take) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;) {
    std::string piece;
    if (take(piece)) {
      Succeed();
      return piece;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left < 0) {
      Fail(ETIMEDOUT);
      return {};
    }
    if (!ReadDatagramIntoBuffer(static_cast<int>(left))) return {};
  }
}

std::string UdpSocket::RecvTerminated(int ms, std::string_view terminator) {
  if (terminator.empty()) return RecvPacket(ms);
  return ReadPiece(ms, [&](std::string& piece) {
    const std::size_t at = buffer_.find(terminator);
    if (at == std::string::npos) return false;
    piece = buffer_.substr(0, at);
    buffer_.erase(0, at + terminator.size());
    return true;
  });
}

std::string UdpSocket::RecvString(int ms) {
  if (!convert_line_end_) return RecvTerminated(ms, "\r\n");
  return ReadPiece(ms, [&](std::string& line) {
    const std::size_t at = buffer_.find_first_of("\r\n");
    if (at == std::string::npos) return false;
    line = buffer_.substr(0, at);
    std::size_t end = at + 1;
    if (buffer_[at] == '\r') {
      if (end < buffer_.size()) {
        if (buffer_[end] == '\n') ++end;
      } else {
        skip_leading_lf_ = true;
      }
    }
    buffer_.erase(0, end);
    return true;
  });
}

std::string UdpSocket::GetRemoteSinIP() const {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &remote_.sin_addr, text, sizeof text);
  return text;
}

int UdpSocket::GetRemoteSinPort() const { return ntohs(remote_.sin_port); }

int UdpSocket::GetLocalSinPort() const {
  if (fd_ < 0) return 0;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

bool UdpSocket::Connect(const std::string& address, const std::string& port) {
  if (!CreateSocket()) return false;
  int error = 0;
  std::string text;
  has_destination_ = Resolve(address, port, destination_, error, text);
  if (!has_destination_) return FailText(error, std::move(text));
  return Succeed();
}

bool UdpSocket::SendBuffer(const void* data, std::size_t size) {
  if (fd_ < 0) return Fail(EBADF);
  if (!has_destination_) return Fail(EDESTADDRREQ);
  ssize_t sent =
      ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
  if (sent < 0) return Fail(errno);
  return Succeed();
}

}  // namespace pavorik
