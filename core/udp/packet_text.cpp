/*
 * Turns packet bytes into hex text and maps line-end names to bytes and read modes, with names
 * compared case-insensitively.
 */
#include "udp/packet_text.h"

#include <algorithm>
#include <cctype>

namespace pavorik {
namespace {

// Equal length first, then byte-wise upper-case comparison: "crlf" matches "CRLF".
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string HexForm(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // "AB" gives "HEX(2) 4142\r\n": 'A' is 0x41, so 0x41 >> 4 selects '4' and 0x41 & 0x0F selects
  // '1'.
  std::string text = "HEX(" + std::to_string(bytes.size()) + ") ";
  text.reserve(text.size() + bytes.size() * 2 + 2);
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  text += "\r\n";
  return text;
}

std::string SendLineEnd(std::string_view name) {
  if (SameText(name, "CRLF")) return "\r\n";
  if (SameText(name, "CR")) return "\r";
  return std::string(name);
}

// Empty means one packet per read. Named or literal CR, LF and CRLF mean suffix mode. Any other
// text, such as "#", becomes a terminator that splits the stream.
ReceiveLineEnd ReceiveLineEndFor(std::string_view name) {
  if (name.empty()) return {ReceiveMode::Packet, {}};
  if (SameText(name, "CRLF")) return {ReceiveMode::Suffix, "\r\n"};
  if (SameText(name, "CR")) return {ReceiveMode::Suffix, "\r"};
  if (SameText(name, "LF")) return {ReceiveMode::Suffix, "\n"};
  // Raw control bytes are accepted as well as their names.
  if (name == "\r" || name == "\n" || name == "\r\n") return {ReceiveMode::Suffix, std::string(name)};
  return {ReceiveMode::Terminator, std::string(name)};
}

}  // namespace pavorik
