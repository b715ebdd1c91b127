// Frames decoded on the receive thread: used only for the bytes they were decoded
// from, once, and never when decoding them again could show something else.
#include "viewer/frame_preparer.h"

#include <gtest/gtest.h>

#include "test_frames.h"
#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

using Outcome = FramePreparer::Outcome;
constexpr const char* kPeer = "192.168.1.30";

TEST(FramePreparer, HandsTheDecodedPictureOverAndReusesTheShownBuffer) {
  FramePreparer preparer;
  preparer.ExpectFramesFrom(kPeer);
  const std::string first = MakeJpeg(64, 48, 80, 0);
  const std::string second = MakeJpeg(64, 48, 80, 90);
  Picture shown;

  preparer.Prepare(first, kPeer);
  preparer.Claim(first);
  ASSERT_EQ(preparer.TakeClaimed(shown), Outcome::kPicture);
  EXPECT_EQ(shown.width, 64);
  EXPECT_EQ(shown.height, 48);
  const std::uint8_t* firstBuffer = shown.pixels.data();
  const PixelBuffer firstPixels = shown.pixels;

  // The next frame is decoded into another buffer: the shown one stays untouched
  // until the frame after it has been swapped in.
  preparer.Prepare(second, kPeer);
  EXPECT_EQ(shown.pixels, firstPixels);
  preparer.Claim(second);
  ASSERT_EQ(preparer.TakeClaimed(shown), Outcome::kPicture);
  EXPECT_NE(shown.pixels.data(), firstBuffer);
  EXPECT_NE(shown.pixels, firstPixels);

  // Two buffers take turns; nothing is allocated per frame.
  preparer.Prepare(first, kPeer);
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
  std::vector<Case> cases{{"no picture", "no picture at all", Outcome::kRejected},
                          {"header cut off", jpeg.substr(0, 30), Outcome::kRejected},
                          {"four colours", CmykJpeg(64, 48, false), Outcome::kRejected},
                          {"too many scans", ManyScanJpeg(480, 320, 830), Outcome::kRejected},
                          {"empty packet", "", Outcome::kNone}};
#ifndef _WIN32
  // WIC may decode a cut frame without a word, or refuse it whole: what the window then
  // shows is the same either way (Frames.*ShowTheSame).
  cases.push_back({"damaged image data", damaged, Outcome::kNone});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramePreparer preparer;
    preparer.ExpectFramesFrom(kPeer);
    Picture shown;
    shown.width = 7;
    preparer.Prepare(c.prepared, kPeer);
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
    preparer.ExpectFramesFrom(kPeer);
    const std::string copy = jpeg;
    preparer.Prepare(jpeg, kPeer);
    preparer.Claim(copy);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
  {
    SCOPED_TRACE("taken once");
    FramePreparer preparer;
    preparer.ExpectFramesFrom(kPeer);
    preparer.Prepare(jpeg, kPeer);
    preparer.Claim(jpeg);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kPicture);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
  {
    SCOPED_TRACE("a packet event for other bytes drops what was prepared");
    FramePreparer preparer;
    preparer.ExpectFramesFrom(kPeer);
    preparer.Prepare(jpeg, kPeer);
    preparer.Claim(other);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
    preparer.Claim(jpeg);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
  {
    SCOPED_TRACE("decoded over by another receive thread after the claim");
    FramePreparer preparer;
    preparer.ExpectFramesFrom(kPeer);
    preparer.Prepare(jpeg, kPeer);
    preparer.Claim(jpeg);
    preparer.Prepare(other, kPeer);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
  {
    SCOPED_TRACE("frames of another host, or of none expected, are left to the event");
    FramePreparer preparer;
    preparer.Prepare(jpeg, kPeer);
    preparer.Claim(jpeg);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
    preparer.ExpectFramesFrom(kPeer);
    preparer.Prepare(jpeg, "192.168.1.31");
    preparer.Claim(jpeg);
    EXPECT_EQ(preparer.TakeClaimed(shown), Outcome::kNone);
  }
}

}  // namespace
}  // namespace pavorik::testing
