/*
 * Converts between raw bytes and hex text. HexToBytes reads digit pairs in either case and stops
 * at the first bad one. HexFromBytes writes two lower-case digits per byte, so decoding its output
 * always gives the same bytes back.
 */
#include "update/hex_text.h"

namespace pavorik {

std::optional<std::string> HexToBytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The first digit of each pair is the high half, so "4F" gives 4*16+15 = 79.
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

std::string HexFromBytes(const void* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

}  // namespace pavorik
