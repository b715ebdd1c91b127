/*
 * Checks the text helpers against tables of inputs and expected results: TextToInt's strict
 * decimal parsing into a 32-bit integer, the file-name and extension helpers, Trim, and
 * DropLastChars, which counts UTF-8 characters rather than bytes.
 */
#include "formstate/text_util.h"

#include <gtest/gtest.h>

namespace pavorik::formstate {
namespace {

// Stored integers: decimal text only; anything else (or out of range) is no integer.
TEST(TextUtilTest, TextToIntAcceptsDecimalInt32Only) {
  // The lowest case is written as -2147483647 - 1 because the literal 2147483648 does not fit in
  // an int before the minus is applied.
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  } cases[] = {
      {"12", 12},
      {"-50", -50},
      {"+7", 7},
      {" 12 ", 12},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"12.0", std::nullopt},
  };
  // The text is printed in quotes so that an empty or all-blank case can be told apart in a
  // failure.
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextUtilTest, PathParts) {
  EXPECT_EQ(ExtractFileName("/opt/pavorik/Cam.exe"), "Cam.exe");
  EXPECT_EQ(ExtractFileName("Cam"), "Cam");
  EXPECT_EQ(ChangeFileExt("/opt/pavorik/Cam.exe", ".ini"), "/opt/pavorik/Cam.ini");
  EXPECT_EQ(ChangeFileExt("/opt/pavorik/Camera", ".ini"), "/opt/pavorik/Camera.ini");
  // The dot in a folder name is no extension, so ".ini" is appended to "Camera".
  EXPECT_EQ(ChangeFileExt("/opt/v1.2/Camera", ".ini"), "/opt/v1.2/Camera.ini");
  // Only the last extension is replaced: "a.tar.gz" becomes "a.tar.ini".
  EXPECT_EQ(ChangeFileExt("a.tar.gz", ".ini"), "a.tar.ini");
  // Control characters such as \x01 are trimmed like blanks, while the inner space stays.
  EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
}

// The last characters go whole, also when they take several bytes.
TEST(TextUtilTest, DropLastCharsCountsCharacters) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Cam.exe", "Cam"},
      {"Camera", "Ca"},
      {"Cam.", ""},
      {"Cam", ""},
      {"", ""},
      {"Cam.EXE", "Cam"},
      {"Kamera\xC4\x99.exe", "Kamera\xC4\x99"},
      {"Cam\xC4\x99\xC4\x99\xC4\x99\xC4\x99", "Cam"},
  };
  // With 4, ".exe" drops four one-byte characters and keeps the two-byte ę, and four ę characters
  // drop eight bytes; texts of four characters or fewer become empty.
  for (const auto& c : cases) EXPECT_EQ(DropLastChars(c.text, 4), c.expected) << c.text;
}

}  // namespace
}  // namespace pavorik::formstate
