#pragma once
// Packet forms shared by the receive and client threads: the hex form of a packet's
// bytes and the byte sequences that line-end names stand for.
#include <string>
#include <string_view>

namespace pavorik {

// "HEX(n) " followed by each byte as two upper-case hex digits, then CR LF.
std::string HexForm(std::string_view bytes);

// Line end appended to sent payloads and responses: "CRLF" and "CR" (any case) give
// their control bytes; any other text is used unchanged; empty gives nothing.
std::string SendLineEnd(std::string_view name);

// How the receive thread reads, chosen from UDPLineEndRx at each burst.
enum class ReceiveMode { Packet, Suffix, Terminator };
struct ReceiveLineEnd {
  ReceiveMode mode;
  std::string bytes;  // suffix appended, or terminator; empty in packet mode
};
ReceiveLineEnd ReceiveLineEndFor(std::string_view name);

}  // namespace pavorik
