#include "udp/packet_text.h"

#include <gtest/gtest.h>

#include "udp/codepage.h"

namespace pavorik {
namespace {

TEST(PacketText, HexForm) {
  EXPECT_EQ(HexForm(std::string("\x01\xAB", 2)), "HEX(2) 01AB\r\n");
  EXPECT_EQ(HexForm(""), "HEX(0) \r\n");
}

TEST(PacketText, LineEndNames) {
  EXPECT_EQ(SendLineEnd("crlf"), "\r\n");
  EXPECT_EQ(SendLineEnd("Cr"), "\r");
  EXPECT_EQ(SendLineEnd("LF"), "LF");  // not a name when sending: appended as text
  EXPECT_EQ(SendLineEnd(""), "");
  struct Case {
    const char* name;
    ReceiveMode mode;
    std::string bytes;
  } cases[] = {{"", ReceiveMode::Packet, ""},          {"CRLF", ReceiveMode::Suffix, "\r\n"},
               {"cr", ReceiveMode::Suffix, "\r"},      {"lf", ReceiveMode::Suffix, "\n"},
               {"\r\n", ReceiveMode::Suffix, "\r\n"},  {";", ReceiveMode::Terminator, ";"},
               {"END", ReceiveMode::Terminator, "END"}};
  for (const Case& c : cases) {
    ReceiveLineEnd got = ReceiveLineEndFor(c.name);
    EXPECT_EQ(got.mode, c.mode) << c.name;
    EXPECT_EQ(got.bytes, c.bytes) << c.name;
  }
}

// Code page 1250 and UTF-8 both ways; what has no code becomes '?'.
TEST(CodePage, ConvertsBothWays) {
  EXPECT_EQ(ConvertWin1250toUTF8("\xB3"), "\xC5\x82");
  EXPECT_EQ(ConvertUTF8toWin1250("\xC5\x82"), "\xB3");
  EXPECT_EQ(ConvertUTF8toWin1250(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(ConvertUTF8toWin1250("\xE6\x97\xA5x"), "?x");  // no such letter in 1250
  EXPECT_EQ(ConvertUTF8toWin1250("\xC5"), "?");            // cut-off sequence
  EXPECT_EQ(ConvertWin1250toUTF8("\x81z"), "?z");          // unassigned in 1250
}

}  // namespace
}  // namespace pavorik
