#pragma once
// How the code page conversions step over UTF-8 input: what one character (or one
// malformed piece, which becomes one '?') spans.
#include <cstddef>

namespace pavorik {

// Length of the UTF-8 sequence at text, or 1 when it is malformed.
inline std::size_t Utf8SequenceLength(const char* text, std::size_t left) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  if (length > left) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

}  // namespace pavorik
