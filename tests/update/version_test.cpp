/*
 * Checks that a four-field version turns into text showing major, minor and the fourth field, that
 * the running version equals the build's project version, and that ParseVersion reads one to four
 * dotted decimal fields, zero-filling the rest and refusing malformed or out-of-range input.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace pavorik {
namespace {

// Major, minor and the fourth field; the third is never shown.
TEST(VersionText, ShowsMajorMinorAndBuild) {
  struct Case {
    unsigned a, b, c, d;
    const char* text;
  } cases[] = {
      {1, 0, 0, 3, "ver: 1.0.3"},
      {2, 5, 7, 9, "ver: 2.5.9"},
      {0, 0, 0, 0, "ver: 0.0.0"},
      {65535, 12, 4, 65535, "ver: 65535.12.65535"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VersionText(c.a, c.b, c.c, c.d), c.text);
    // The FileVersion overload must give the same text; the casts lose nothing because every case
    // fits in 16 bits.
    EXPECT_EQ(VersionText(FileVersion{static_cast<std::uint16_t>(c.a), static_cast<std::uint16_t>(c.b),
                                      static_cast<std::uint16_t>(c.c), static_cast<std::uint16_t>(c.d)}),
              c.text);
  }
}

// The running version is the build's project version.
TEST(VersionText, RunningVersionIsTheProjectVersion) {
  const FileVersion v = RunningVersion();
  EXPECT_EQ(v, (FileVersion{PAVORIK_TEST_VERSION_MAJOR, PAVORIK_TEST_VERSION_MINOR, PAVORIK_TEST_VERSION_PATCH,
                            PAVORIK_TEST_VERSION_TWEAK}));
  EXPECT_EQ(VersionText(), VersionText(v));
}

TEST(ParseVersion, AcceptsOneToFourDecimalFields) {
  EXPECT_EQ(ParseVersion("1.0.0.4"), (FileVersion{1, 0, 0, 4}));
  EXPECT_EQ(ParseVersion("2"), (FileVersion{2, 0, 0, 0}));
  EXPECT_EQ(ParseVersion("3.1"), (FileVersion{3, 1, 0, 0}));
  EXPECT_EQ(ParseVersion("65535.0.0.1"), (FileVersion{65535, 0, 0, 1}));
  // Signs, spaces, hex, empty fields and a fifth field are all refused.
  for (const char* bad : {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "a.b", "1.0.0.4 ", " 1", "-1", "+1", "65536",
                          "1.0.0.4\r", "0x10", "100000"})
    EXPECT_FALSE(ParseVersion(bad)) << bad;
  EXPECT_LT(*ParseVersion("1.0.0.3"), *ParseVersion("1.0.0.4"));
  EXPECT_LT(*ParseVersion("1.9.9.9"), *ParseVersion("2"));
}

}  // namespace
}  // namespace pavorik
