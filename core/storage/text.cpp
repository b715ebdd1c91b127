/*
 * Compares names ignoring case and formats percentages. SameTextLocale walks both strings one code
 * point at a time and compares them after FoldCase, which maps capitals of a few scripts to small
 * letters. FormatRatio prints with std::to_chars and then puts in the locale's decimal point.
 */
#include "storage/text.h"

#include <charconv>
#include <locale>

namespace pavorik {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i, or returns
// 0x110000 + byte for a byte that starts no valid sequence (so it only equals itself).
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto invalid = [&] {
    ++i;
    return static_cast<char32_t>(0x110000 + b0);
  };
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else
    return invalid();
  // A sequence cut off by the end of the text counts as one invalid byte, and each byte after it
  // is then judged on its own.
  if (i + static_cast<std::size_t>(len) > s.size()) return invalid();
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return invalid();
    cp = (cp << 6) | (b & 0x3F);
  }
  const char32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  // Overlong forms are refused: C0 80 decodes to 0, which is below 0x80, so it yields 0x1100C0 and
  // advances one byte.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid();
  i += static_cast<std::size_t>(len);
  return cp;
}

char32_t FoldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;    // Latin-1 capitals
  // Capitals sit at even code points with their small letters right after them, so setting bit 0
  // folds the case.
  if (c >= 0x100 && c <= 0x137 && c != 0x130) return c | 1;  // Latin Extended-A pairs
  // In these ranges the order flips: capitals are odd, so only odd values move up by one.
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c == 0x178) return 0xFF;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;  // Greek capitals
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic capitals
  // 0x400 to 0x40F fold to 0x450 to 0x45F.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool SameTextLocale(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (FoldCase(NextCodePoint(a, i)) != FoldCase(NextCodePoint(b, j))) return false;
  }
  // If one text runs out first, this check fails: "ab" against "abc" stops with j at 2 of 3, so
  // the result is false.
  return i == a.size() && j == b.size();
}

std::string FormatRatio(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return "100%";
  const long double value = static_cast<long double>(part) / static_cast<long double>(whole) * 100.0L;
  char buffer[64];
  // to_chars ignores the locale and always writes '.', so the loop below replaces it: 1 of 3 gives
  // "33.33", which becomes "33,33%" under a locale whose decimal point is ','.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  std::string text(buffer, result.ptr);
  const char separator = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text + "%";
}

}  // namespace pavorik
