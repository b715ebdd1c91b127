/*
 * Wraps one IPv4 datagram socket. Every operation records its outcome through Fail, FailText or
 * Succeed, and LastErrorDesc formats the text lazily. Datagrams read for line and terminator reads
 * collect in buffer_, and packet reads and readiness checks drain that buffer before touching the
 * socket. Bind, Connect and EnableBroadcast go through CreateSocket; the other option setters act
 * only on an open socket.
 */
#include "udp/udp_socket.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace pavorik {
namespace {

// Whole-text decimal only: "80" passes, while "", "80x", "-1", "+80" and "70000" fail.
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

bool UdpSocket::Fail(int error) {
  last_error_ = error;
  // The description is formatted only when LastErrorDesc asks for it.
  last_error_desc_due_ = true;
  return false;
}

bool UdpSocket::FailText(int error, std::string text) {
  last_error_ = error;
  last_error_desc_ = std::move(text);
  last_error_desc_due_ = false;
  return false;
}

bool UdpSocket::Succeed() {
  last_error_ = 0;
  last_error_desc_.clear();
  last_error_desc_due_ = false;
  return true;
}

const std::string& UdpSocket::LastErrorDesc() const {
  // Formats once after a Fail and caches the text until the next outcome.
  if (last_error_desc_due_) {
    last_error_desc_ = ErrorText(last_error_);
    last_error_desc_due_ = false;
  }
  return last_error_desc_;
}

bool UdpSocket::Resolve(const std::string& address, const std::string& port, sockaddr_in& out, int& error,
                        std::string& text) {
  std::uint16_t number = 0;
  // The port is checked first, so a bad port is reported even when the address is empty.
  if (!ParsePort(port, number)) {
    error = socket_error::kInvalidArgument;
    text = "Invalid port \"" + port + "\": not a number from 0 to 65535";
    return false;
  }
  out = {};
  out.sin_family = AF_INET;
  out.sin_port = htons(number);
  if (address.empty()) {
    error = socket_error::kDestinationRequired;
    text = ErrorText(error);
    return false;
  }
  if (::inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1) return true;
  // Names are not looked up: addresses reach us from the network (discovery answers),
  // and a lookup would send their text to name servers.
  error = socket_error::kInvalidArgument;
  text = "Invalid address \"" + address + "\": not a dotted IPv4 address";
  return false;
}

bool UdpSocket::Bind(const std::string& address, const std::string& port) {
  if (!CreateSocket()) return false;
  sockaddr_in local{};
  int error = 0;
  std::string text;
  if (!Resolve(address, port, local, error, text)) return FailText(error, std::move(text));
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return Fail(SystemError());
  return Succeed();
}

// The option calls take their value as bytes: a char pointer suits both socket APIs.
void UdpSocket::SetMulticastTTL(int ttl) {
  if (IsOpen()) ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl);
}

// Goes through CreateSocket, so it works before Bind. SetMulticastTTL and SetReceiveBufferSize do
// nothing until the socket is open, and they record no error.
void UdpSocket::EnableBroadcast(bool enable) {
  if (!CreateSocket()) return;
  int flag = enable ? 1 : 0;
  if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&flag), sizeof flag) != 0)
    Fail(SystemError());
}

void UdpSocket::SetReceiveBufferSize(int bytes) {
  if (IsOpen()) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

bool UdpSocket::CanRead(int ms) {
  // Nothing to read yet is an answer, not an error: LastError stays 0 then.
  if (WaitReadable(ms)) return true;
  // Only a timeout is cleared; other wait errors stay in LastError.
  if (last_error_ == socket_error::kTimedOut) Succeed();
  return false;
}

bool UdpSocket::CanReadEx(int ms) {
  // Bytes left in buffer_ from earlier reads count as readable without waiting.
  if (!buffer_.empty()) return Succeed();
  return CanRead(ms);
}

bool UdpSocket::CanReadExOrEvent(int ms, const WakeEvent& event) {
  if (!buffer_.empty()) return Succeed();
  if (WaitReadable(ms, &event)) return true;
  if (last_error_ == socket_error::kTimedOut) Succeed();
  return false;
}

bool UdpSocket::ReadDatagramIntoBuffer(int ms) {
  // Checked before each append, so the buffer can exceed kMaxBuffered by at most one datagram.
  if (buffer_.size() > kMaxBuffered) {
    // A peer that never sends the terminator must not grow the buffer without end.
    buffer_.clear();
    return Fail(socket_error::kMessageTooLong);
  }
  if (!WaitReadable(ms)) return false;
  const std::size_t old = buffer_.size();
  // Grows by a full datagram's room, then shrinks to the bytes actually received.
  buffer_.resize(old + kMaxDatagram);
  std::size_t got = 0;
  if (!ReceiveDatagram(buffer_.data() + old, kMaxDatagram, got)) {
    buffer_.resize(old);
    return false;
  }
  buffer_.resize(old + got);
  // skip_leading_lf_ is set by RecvString when a line ended on a trailing CR.
  if (convert_line_end_ && skip_leading_lf_ && got > 0) {
    // A CR that ended the previous datagram and an LF that starts this one are one line end.
    if (buffer_[old] == '\n') buffer_.erase(old, 1);
    skip_leading_lf_ = false;
  }
  return Succeed();
}

bool UdpSocket::RecvPacketInto(std::string& out, int ms) {
  // Buffered bytes left over from line or terminator reads are handed out whole before any new
  // datagram is read.
  if (!buffer_.empty()) {
    out.swap(buffer_);
    buffer_.clear();
    return Succeed();
  }
  out.clear();
  if (!WaitReadable(ms)) return false;
  out.resize(kMaxDatagram);
  std::size_t got = 0;
  if (!ReceiveDatagram(out.data(), kMaxDatagram, got)) {
    out.clear();
    return false;
  }
  out.resize(got);
  return Succeed();
}

std::string UdpSocket::RecvPacket(int ms) {
  std::string out;
  RecvPacketInto(out, ms);
  return out;
}

// Tries take on the buffer first; otherwise it waits for one more datagram within the time left.
// With ms 100, if the first datagram takes 60 ms and holds no terminator, the next wait gets about
// 40 ms.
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
    // A remaining time of exactly zero still allows one read without waiting.
    if (left < 0) {
      Fail(socket_error::kTimedOut);
      return {};
    }
    // A failed read returns empty with that read's error kept.
    if (!ReadDatagramIntoBuffer(static_cast<int>(left))) return {};
  }
}

std::string UdpSocket::RecvTerminated(int ms, std::string_view terminator) {
  if (terminator.empty()) return RecvPacket(ms);
  // Buffer "AB#CD" with terminator "#" gives "AB" and leaves "CD" for the next call.
  return ReadPiece(ms, [&](std::string& piece) {
    const std::size_t at = buffer_.find(terminator);
    if (at == std::string::npos) return false;
    piece = buffer_.substr(0, at);
    buffer_.erase(0, at + terminator.size());
    return true;
  });
}

std::string UdpSocket::RecvString(int ms) {
  // Without conversion only CRLF ends a line. With it, CR, LF or CRLF each end one line:
  // "one\r\ntwo\n" gives "one", then "two".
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
        // The CR is the buffer's last byte, so an LF at the start of the next datagram is dropped
        // as part of the same line end.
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

// Returns 0 when the socket is not open or the query fails. After a bind to port "0", this gives
// the port the system chose.
int UdpSocket::GetLocalSinPort() const {
  if (!IsOpen()) return 0;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

bool UdpSocket::Connect(const std::string& address, const std::string& port) {
  if (!CreateSocket()) return false;
  int error = 0;
  std::string text;
  // Only resolves and stores the destination; a failure clears has_destination_.
  has_destination_ = Resolve(address, port, destination_, error, text);
  if (!has_destination_) return FailText(error, std::move(text));
  return Succeed();
}

}  // namespace pavorik
