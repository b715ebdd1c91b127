#include "udp/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace pavorik {
namespace {

// The characters of the bytes 0x80 to 0xFF in code page 1250; 0 where it has none.
constexpr char32_t kUpperHalf[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

std::string Utf8Of(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

// Every byte both ways: the lower half is ASCII, the upper half the table above, and a
// byte without a character becomes '?'.
TEST(CodePage, EveryByteBothWays) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string one(1, static_cast<char>(byte));
    const char32_t c = byte < 0x80 ? static_cast<char32_t>(byte) : kUpperHalf[byte - 0x80];
    if (c == 0 && byte != 0) {
      EXPECT_EQ(ConvertWin1250toUTF8(one), "?");
      continue;
    }
    EXPECT_EQ(ConvertWin1250toUTF8(one), Utf8Of(c));
    EXPECT_EQ(ConvertUTF8toWin1250(Utf8Of(c)), one);
  }
}

// UTF-8 input that 1250 cannot hold: one '?' for each character or malformed piece,
// never a look-alike letter, and the text around it kept.
TEST(CodePage, WhatHasNoCodeBecomesOneQuestionMark) {
  struct Case {
    std::string utf8, win1250;
  } cases[] = {
      {"\xC4\x81", "?"},                          // a with macron: no look-alike a
      {"\xE2\x88\x9E", "?"},                      // infinity: no look-alike 8
      {"\xC2\x81", "?"},                          // the control character of an unassigned byte
      {"\xF0\x9F\x93\xB7", "?"},                  // beyond the 16-bit plane
      {"\xC0\x80", "??"},                         // overlong, lead and follower apart
      {"\xE0\x80\x80", "?"},                      // overlong
      {"\xED\xA0\x80", "?"},                      // a surrogate
      {"\xE6\x97", "??"},                         // cut short
      {"\xC5\x82\xC3\x9F-\x80z", "\xB3\xDF-?z"},  // l with stroke, sharp s, a stray follower
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertUTF8toWin1250(c.utf8), c.win1250) << c.utf8;
}

}  // namespace
}  // namespace pavorik
