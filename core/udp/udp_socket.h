#pragma once
// A small blocking UDP socket over BSD sockets or Winsock with the operations the
// endpoint and the camera simulator need: bind, readiness polling, datagram and
// terminator reads, a default destination and sends. Every operation leaves its outcome
// in LastError (0 for success; the system's socket error number) and LastErrorDesc (the
// system's text for it), the way failures travel as data here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "udp/socket_platform.h"
#include "udp/wake_event.h"

namespace pavorik {

class UdpSocket {
 public:
  // Largest datagram one read takes; an IPv4 payload is at most 65507 bytes.
  static constexpr std::size_t kMaxDatagram = 65536;

  UdpSocket();
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Creates the system socket (IPv4, datagram) if there is none yet.
  bool CreateSocket();
  // Binds the local address ("0.0.0.0" for every interface) and decimal port ("0" for
  // one the system picks); creates the socket first when needed.
  bool Bind(const std::string& address, const std::string& port);
  void CloseSocket();
  bool IsOpen() const { return fd_ != kNoSocket; }

  // Send and receive time-outs of the system socket; kept for a socket made later.
  void SetTimeout(int ms);
  // Sets the option; leaves LastError as it was.
  void SetMulticastTTL(int ttl);
  void EnableBroadcast(bool enable);
  // An event that, once set, ends every wait of this socket at once as a time-out; the
  // owner of a reading thread uses it to stop the thread without delay.
  void SetWakeEvent(const WakeEvent* event) { wake_ = event; }
  // Asks the system for a larger receive buffer; it may grant less.
  void SetReceiveBufferSize(int bytes);

  // True when a datagram (or a pending socket error) can be read within ms; a plain
  // time-out is no error.
  bool CanRead(int ms);
  // As CanRead, but true at once while bytes read earlier are still buffered.
  bool CanReadEx(int ms);
  // As CanReadEx, but the wait also ends, as a plain time-out, once event is set.
  bool CanReadExOrEvent(int ms, const WakeEvent& event);

  // One datagram's bytes (buffered bytes first), waiting up to ms. A time-out or
  // socket error gives empty bytes with LastError set; an empty datagram gives empty
  // bytes with LastError 0. The Into form reuses out's storage.
  std::string RecvPacket(int ms);
  bool RecvPacketInto(std::string& out, int ms);
  // Bytes up to, not including, the next terminator; reads further datagrams into the
  // buffer as needed and keeps what follows for the next call. Empty with a time-out
  // error when no terminator arrives within ms.
  std::string RecvTerminated(int ms, std::string_view terminator);
  // One line: with ConvertLineEnd on, up to the next CR, LF or CR LF; off, up to CR LF.
  std::string RecvString(int ms);
  void SetConvertLineEnd(bool on) { convert_line_end_ = on; }
  // Drops bytes read but not yet returned (an unterminated rest).
  void DiscardBuffered() { buffer_.clear(); }
  // Unterminated bytes kept at most; beyond it they are dropped with kMessageTooLong.
  static constexpr std::size_t kMaxBuffered = 1 << 20;

  // Sender of the last datagram read.
  std::string GetRemoteSinIP() const;
  int GetRemoteSinPort() const;
  // Port the socket is bound to, 0 when unbound.
  int GetLocalSinPort() const;

  // Sets the default destination only; receiving is not restricted to it. The
  // address must be dotted IPv4: names are refused, never looked up.
  bool Connect(const std::string& address, const std::string& port);
  // One datagram to the default destination.
  bool SendBuffer(const void* data, std::size_t size);
  bool SendString(std::string_view data) { return SendBuffer(data.data(), data.size()); }

  int LastError() const { return last_error_; }
  const std::string& LastErrorDesc() const;

 private:
  bool Fail(int error);
  bool FailText(int error, std::string text);
  bool Succeed();
  // The system's error number of the last failed call, and its text.
  static int SystemError();
  static std::string ErrorText(int error);
  // event, when given, ends the wait as a time-out once it is set.
  bool WaitReadable(int ms, const WakeEvent* event = nullptr);
  // One datagram into data, its sender into remote_; false on error.
  bool ReceiveDatagram(char* data, std::size_t capacity, std::size_t& got);
  // Reads datagrams into buffer_ until take() cuts a piece from it, or ms pass.
  std::string ReadPiece(int ms, const std::function<bool(std::string& piece)>& take);
  // Reads one datagram and appends it to buffer_; false on error.
  bool ReadDatagramIntoBuffer(int ms);
  static bool Resolve(const std::string& address, const std::string& port, sockaddr_in& out, int& error,
                      std::string& text);

  NativeSocket fd_ = kNoSocket;
#ifdef _WIN32
  NativeEvent readable_ = kNoEvent;  // set by Winsock when a datagram arrives
#endif
  const WakeEvent* wake_ = nullptr;
  int timeout_ms_ = 0;
  bool convert_line_end_ = false;
  bool skip_leading_lf_ = false;
  std::string buffer_;  // bytes read but not yet returned
  sockaddr_in remote_{};
  sockaddr_in destination_{};
  bool has_destination_ = false;
  int last_error_ = 0;
  // Written when first asked for: a receive thread's waits end in a time-out after
  // nearly every frame, and nobody reads those texts.
  mutable std::string last_error_desc_;
  mutable bool last_error_desc_due_ = false;
};

}  // namespace pavorik
