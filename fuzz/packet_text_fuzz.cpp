// Fuzzes the packet text forms of the endpoint: the hex form, the receive modes chosen
// from the receive line end, the send line end, the code page 1250 and UTF-8
// conversions, and the socket's buffer of datagrams that terminator and line reads cut
// into pieces.
//
// Input: a selector byte, then a short piece (a line end name) and the rest. Selector
// % 8 == 7 also sends the rest as datagrams (two-byte lengths) over loopback to a
// socket of this process and reads them back in pieces; the other values stay in
// memory, which keeps most runs fast.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_util.h"
#include "udp/codepage.h"
#include "udp/packet_text.h"
#include "udp/udp_socket.h"

namespace {

using namespace pavorik;
using pavorik::fuzz::Check;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

void CheckHexForm(std::string_view bytes) {
  const std::string hex = HexForm(bytes);
  const std::string head = "HEX(" + std::to_string(bytes.size()) + ") ";
  Check(hex.size() == head.size() + bytes.size() * 2 + 2);
  Check(hex.compare(0, head.size(), head) == 0);
  Check(hex.compare(hex.size() - 2, 2, "\r\n") == 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexValue(hex[head.size() + 2 * i]), lo = HexValue(hex[head.size() + 2 * i + 1]);
    Check(hi >= 0 && lo >= 0 && (hi << 4 | lo) == static_cast<unsigned char>(bytes[i]));
  }
}

void CheckLineEnds(std::string_view name) {
  const ReceiveLineEnd rx = ReceiveLineEndFor(name);
  switch (rx.mode) {
    case ReceiveMode::Packet: Check(name.empty() && rx.bytes.empty()); break;
    case ReceiveMode::Suffix:
      Check(rx.bytes == "\r" || rx.bytes == "\n" || rx.bytes == "\r\n");
      Check(SameTextAscii(name, "CR") || SameTextAscii(name, "LF") || SameTextAscii(name, "CRLF") || name == rx.bytes);
      break;
    case ReceiveMode::Terminator:
      // A terminator is never empty: an empty one would find a piece at every byte.
      Check(!rx.bytes.empty() && rx.bytes == name);
      break;
  }
  const std::string tx = SendLineEnd(name);
  if (SameTextAscii(name, "CRLF")) {
    Check(tx == "\r\n");
  } else if (SameTextAscii(name, "CR")) {
    Check(tx == "\r");
  } else {
    Check(tx == name);
  }
}

// Code page 1250 leaves five byte values without a character; every other byte goes to
// UTF-8 and back unchanged, and nothing grows on the way back.
void CheckCodePages(std::string_view bytes) {
  const std::string utf8 = ConvertWin1250toUTF8(bytes);
  const std::string back = ConvertUTF8toWin1250(utf8);
  Check(back.size() == bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool unmapped = b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98;
    Check(back[i] == (unmapped ? '?' : bytes[i]));
  }
  // Any bytes taken as UTF-8: one code page byte at most per input byte.
  const std::string narrow = ConvertUTF8toWin1250(bytes);
  Check(narrow.size() <= bytes.size());
}

// The socket's buffer: datagrams arrive, terminator reads cut the joined bytes into
// pieces; what the pieces and terminators leave is still there for a packet read.
void CheckSocketPieces(const std::string& terminator, fuzz::Input& in, bool lineReads) {
  static UdpSocket* receiver = [] {
    auto* s = new UdpSocket;
    s->Bind("127.0.0.1", "0");
    return s;
  }();
  static UdpSocket* sender = [] {
    auto* s = new UdpSocket;
    s->Bind("127.0.0.1", "0");
    s->Connect("127.0.0.1", std::to_string(receiver->GetLocalSinPort()));
    return s;
  }();
  Check(receiver->IsOpen() && sender->IsOpen());
  receiver->DiscardBuffered();
  while (receiver->CanRead(0)) receiver->RecvPacket(0);

  std::string stream;
  for (int n = 0; n < 16 && !in.Empty(); ++n) {
    const std::string datagram = in.Piece().substr(0, 65507);  // an IPv4 datagram's largest payload
    Check(sender->SendString(datagram));
    stream += datagram;
  }
  std::string joined;
  if (lineReads) {
    // Line reads with the line end conversion on: CR, LF or CR LF end a line.
    receiver->SetConvertLineEnd(true);
    for (int i = 0; i < 4096; ++i) {
      const std::string line = receiver->RecvString(0);
      if (receiver->LastError() != 0) break;
      Check(line.find_first_of("\r\n") == std::string::npos);
    }
    receiver->SetConvertLineEnd(false);
    receiver->DiscardBuffered();
    while (receiver->CanRead(0)) receiver->RecvPacket(0);
    return;
  }
  receiver->SetConvertLineEnd(false);
  for (int i = 0; i < 4096; ++i) {
    const std::string piece = receiver->RecvTerminated(0, terminator);
    if (receiver->LastError() != 0) break;
    // The terminator found is the first one in the bytes.
    Check((piece + terminator).find(terminator) == piece.size());
    joined += piece + terminator;
  }
  // Whatever is left waits in the buffer, in order, for the next read.
  std::string rest;
  while (receiver->CanReadEx(0)) {
    std::string more;
    if (!receiver->RecvPacketInto(more, 0)) break;
    rest += more;
  }
  Check(joined + rest == stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t selector = in.Byte();
  const std::string name = in.ShortPiece();
  CheckLineEnds(name);
  if (selector % 8 == 7) {
    const ReceiveLineEnd rx = ReceiveLineEndFor(name);
    CheckSocketPieces(rx.bytes.empty() ? std::string("\r\n") : rx.bytes, in, (selector & 0x80) != 0);
    return 0;
  }
  const std::string rest = in.Rest();
  CheckHexForm(rest);
  CheckCodePages(rest);
  return 0;
}
