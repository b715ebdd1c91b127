// Frames decoded on the receive thread: used only for the bytes they were decoded
// from, once, and never when decoding them again could show something else.
#include "viewer/frame_preparer.h"

#include <gtest/gtest.h>

#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

using Outcome = FramePreparer::Outcome;

TEST(FramePreparer, HandsTheDecodedPictureOverAndReusesTheShownBuffer) {
  FramePreparer preparer;
  const std::string first = MakeJpeg(64, 48, 80, 0);
  const std::string second = MakeJpeg(64, 48, 80, 90);
  Picture shown;

  preparer.Prepare(first);
  preparer.Claim(first);
  ASSERT_EQ(preparer.TakeClaimed(shown), Outcome::kPicture);
  EXPECT_EQ(shown.width, 64);
  EXPECT_EQ(shown.height, 48);
  const std::uint8_t* firstBuffer = shown.pixels.data();
  const std::vector<std::uint8_t> firstPixels = shown.pixels;

  // The next frame is decoded into another buffer: the shown one stays untouched
  // until the frame after it has been swapped in.
  preparer.Prepare(second);
  EXPECT_EQ(shown.pixels, firstPixels);
  preparer.Claim(second);
  ASSERT_EQ(preparer.TakeClaimed(shown), Outcome::kPicture);
  EXPECT_NE(shown.pixels.data(), firstBuffer);
  EXPECT_NE(shown.pixels, firstPixels);

  // Two buffers take turns; nothing is allocated per frame.
  preparer.Prepare(first);
  preparer.Claim(first);
  ASSERT_EQ(preparer.TakeClaimed(shown), Outcome::kPicture);
  EXPECT_EQ(shown.pixels.data(), firstBuffer);
  EXPECT_EQ(shown.pixels, firstPixels);
}

TEST(FramePreparer, LeavesToTheEventWhatItCannotVouchFor) {
  const std::string jpeg = MakeJpeg(320, 240);
  const std::string damaged = jpeg.substr(0, jpeg.size() / 2) + "\xFF\xD9";
  struct Case {
    const char* what;
    std::string prepared;
    Outcome expected;
  };
  for (const Case& c : std::vector<Case>{{"no picture", "no picture at all", Outcome::kRejected},
                                          {"header cut off", jpeg.substr(0, 30), Outcome::kRejected},
                                          {"damaged image data", damaged, Outcome::kNone},
                                          {"empty packet", "", Outcome::kNone}}) {
    SCOPED_TRACE(c.what);
    FramePreparer preparer;
    Picture shown;
    shown.width = 7;
    preparer.Prepare(c.prepared);
    preparer.Claim(c.prepared);
    EXPECT_EQ(preparer.TakeClaimed(shown), c.expected);
    EXPECT_EQ(shown.width, 7);  // untouched
  }
}

TEST(FramePreparer, UsesEachDecodeOnlyForItsOwnBytesAndOnlyOnce) {
  const std::string jpeg = MakeJpeg(64, 48);
  const std::string other = MakeJpeg(32, 16);
  Picture shown;
  {
    SCOPED_TRACE("equal bytes in another buffer are not the prepared packet");
    FramePreparer preparer;
    const std::string copy = jpeg;
    preparer.Prepare(jpeg);
    preparer.Claim(copy);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
  {
    SCOPED_TRACE("taken once");
    FramePreparer preparer;
    preparer.Prepare(jpeg);
    preparer.Claim(jpeg);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kPicture);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
  {
    SCOPED_TRACE("a packet event for other bytes drops what was prepared");
    FramePreparer preparer;
    preparer.Prepare(jpeg);
    preparer.Claim(other);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
    preparer.Claim(jpeg);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
  {
    SCOPED_TRACE("decoded over by another receive thread after the claim");
    FramePreparer preparer;
    preparer.Prepare(jpeg);
    preparer.Claim(jpeg);
    preparer.Prepare(other);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
}

}  // namespace
}  // namespace pavorik::testing
