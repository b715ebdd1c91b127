/*
 * Checks ParseCommand and IsLoopbackAddress from the outside. Each accepted viewer text must give
 * the expected CommandKind and number, and an attach must carry only a four-part dotted address.
 * Every refused text must give a Command whose ok() is false and whose error holds a given reason
 * word. Each test walks a table of cases, so a new command or refusal is one more row, and the
 * streamed text after each expectation names the case that failed.
 */
#include "camsim/command.h"

#include <gtest/gtest.h>

namespace pavorik::camsim {
namespace {

// Every text the viewer sends reads as its command, byte for byte as the viewer sends it.
TEST(CamsimCommand, ViewerTextsReadAsCommands) {
  // One row per accepted text; value is the number the parser must take from after the colon, and
  // 0 for commands that carry none.
  struct Case {
    std::string_view text;
    CommandKind kind;
    int value;
  };
  const Case cases[] = {
      {"GET_CAM_IP:", CommandKind::kProbe, 0},
      {"DETTACH_FROM_IP:", CommandKind::kDetach, 0},
      {"Resolution:0", CommandKind::kResolution, 0},
      {"Resolution:4", CommandKind::kResolution, 4},
      {"WhiteBalance:3", CommandKind::kWhiteBalance, 3},
      {"Saturation:-2", CommandKind::kSaturation, -2},
      {"Brightness:2", CommandKind::kBrightness, 2},
      {"Contrast:-1", CommandKind::kContrast, -1},
      {"Sharpness:0", CommandKind::kSharpness, 0},
      {"JpegQuality:12", CommandKind::kJpegQuality, 12},
      {"JpegQuality:1", CommandKind::kJpegQuality, 1},
      {"ResetALL:", CommandKind::kResetAll, 0},
      {"FLASH_ON", CommandKind::kFlashOn, 0},
      {"FLASH_OFF", CommandKind::kFlashOff, 0},
      {"GRAYSCALE_ON", CommandKind::kGrayscaleOn, 0},
      {"GRAYSCALE_OFF", CommandKind::kGrayscaleOff, 0},
      {"COLORBARS_ON", CommandKind::kColorBarsOn, 0},
      {"COLORBARS_OFF", CommandKind::kColorBarsOff, 0},
      {"FLIP_HORIZONTAL_ON", CommandKind::kFlipOn, 0},
      {"FLIP_HORIZONTAL_OFF", CommandKind::kFlipOff, 0},
      {"RESET_ESP32", CommandKind::kRestart, 0},
      // A line end from a hand-typed command does no harm.
      {"GET_CAM_IP:\r\n", CommandKind::kProbe, 0},
      {"Saturation:1\n", CommandKind::kSaturation, 1},
      {"RESET_ESP32\r", CommandKind::kRestart, 0},
  };
  // ok() is checked first so a refusal prints its error, but kind and value are still compared, so
  // a right name with a wrongly read number fails too.
  for (const Case& c : cases) {
    const Command got = ParseCommand(c.text);
    EXPECT_TRUE(got.ok()) << c.text << ": " << got.error;
    EXPECT_EQ(got.kind, c.kind) << c.text;
    EXPECT_EQ(got.value, c.value) << c.text;
  }
}

TEST(CamsimCommand, AttachTakesOnlyADottedAddress) {
  Command c = ParseCommand("ATTACH_TO_IP:127.0.0.1");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.kind, CommandKind::kAttach);
  EXPECT_EQ(c.address, "127.0.0.1");
  // A space after the colon and a trailing CRLF are stripped from an address, while the same space
  // before a number is refused as not a number in the table below.
  EXPECT_EQ(ParseCommand("ATTACH_TO_IP: 127.0.0.2\r\n").address, "127.0.0.2");
  // Names are never looked up: the camera must not be made to resolve anything.
  for (std::string_view bad : {"ATTACH_TO_IP:", "ATTACH_TO_IP:localhost", "ATTACH_TO_IP:127.0.0",
                               "ATTACH_TO_IP:127.0.0.1:3344", "ATTACH_TO_IP:300.1.1.1"}) {
    // Refused addresses still report kAttach, so a refusal keeps the command it was meant as and
    // only the argument is blamed.
    const Command got = ParseCommand(bad);
    EXPECT_FALSE(got.ok()) << bad;
    EXPECT_EQ(got.kind, CommandKind::kAttach) << bad;
  }
}

// Bad input is refused with a reason, never misread as a command.
TEST(CamsimCommand, BadInputIsRefusedWithReason) {
  // reason is a fragment matched with find, so the wording around it may change without breaking
  // the test.
  struct Case {
    std::string text;
    std::string_view reason;
  };
  // Numbers must be plain decimal digits with an optional minus that fit an int: a plus sign, a
  // fraction, a leading space or an overflowing value is refused as not a number rather than
  // clamped, and a value past a setting's bounds, e.g. Resolution 5 or Saturation -3, is refused
  // as outside.
  const Case cases[] = {
      {"", "empty"},
      {std::string(kMaxCommandBytes + 1, 'A'), "oversize"},
      {"DETACH_FROM_IP:", "unknown"},  // the camera knows the double-T spelling only
      {"flash_on", "unknown"},
      {"ESP32_RESET", "unknown"},
      {std::string("\x00\xff\x10", 3), "unknown"},
      {"Resolution:5", "outside"},
      {"Resolution:-1", "outside"},
      {"WhiteBalance:5", "outside"},
      {"Saturation:-3", "outside"},
      {"Sharpness:3", "outside"},
      {"JpegQuality:64", "outside"},
      {"Resolution:", "not a number"},
      {"Saturation:+1", "not a number"},
      {"Contrast:1.5", "not a number"},
      {"Brightness: 1", "not a number"},
      {"Brightness:x", "not a number"},
      {"Resolution:99999999999", "not a number"},
      {"ResetALL:now", "unknown"},
  };
  for (const Case& c : cases) {
    const Command got = ParseCommand(c.text);
    EXPECT_FALSE(got.ok()) << c.text;
    EXPECT_NE(got.error.find(c.reason), std::string::npos) << c.text << " gave " << got.error;
  }
}

// Only the first octet decides: any 127.x.y.z counts, while 127 in a later octet, a host name or
// an empty string does not.
TEST(CamsimCommand, LoopbackIsAll127Addresses) {
  EXPECT_TRUE(IsLoopbackAddress("127.0.0.1"));
  EXPECT_TRUE(IsLoopbackAddress("127.255.3.9"));
  EXPECT_FALSE(IsLoopbackAddress("128.0.0.1"));
  EXPECT_FALSE(IsLoopbackAddress("10.0.0.1"));
  EXPECT_FALSE(IsLoopbackAddress("192.168.1.127"));
  EXPECT_FALSE(IsLoopbackAddress("localhost"));
  EXPECT_FALSE(IsLoopbackAddress(""));
}

}  // namespace
}  // namespace pavorik::camsim
