// The decoder's own limits: how much a frame may cost to decode, and buffers that are
// reused without keeping the memory an odd frame needed.
#include "viewer/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <thread>

#include "test_frames.h"
#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

bool Decode(JpegDecoder& decoder, const std::string& jpeg, Picture& picture) {
  std::string error;
  return decoder.Decode({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()}, picture, error);
}

// A multi-scan frame may cost as many passes over its blocks as a standard progressive
// frame at the largest size the sensors make; a costlier one is refused undecoded.
TEST(JpegDecoder, RefusesFramesOfTooManyScanPasses) {
  struct Case {
    const char* what;
    std::string jpeg;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{{"standard progressive at 1600x1200", ProgressiveJpeg(1600, 1200), true},
                                         {"500 scans at 64x48", ManyScanJpeg(64, 48, 500), true},
                                         {"125 scans at 480x320", ManyScanJpeg(480, 320, 125), true},
                                         {"126 scans at 480x320", ManyScanJpeg(480, 320, 126), false},
                                         {"830 scans at 480x320", ManyScanJpeg(480, 320, 830), false}}) {
    SCOPED_TRACE(c.what);
    JpegDecoder decoder;
    Picture picture;
    picture.width = 7;
    EXPECT_EQ(Decode(decoder, c.jpeg, picture), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(picture.width, 7);
    }
  }
}

// Frames of every size the sensors make reuse one buffer; a buffer grown beyond that
// by an odd frame is given back by the next frame that needs less.
TEST(JpegDecoder, ReusesTheBufferButGivesBackAnOversizedOne) {
  JpegDecoder decoder;
  Picture picture;
  const std::string vga = MakeJpeg(640, 480);
  ASSERT_TRUE(Decode(decoder, MakeJpeg(1600, 1200), picture));
  const std::uint8_t* buffer = picture.pixels.data();
  ASSERT_TRUE(Decode(decoder, vga, picture));
  EXPECT_EQ(picture.pixels.data(), buffer);

  ASSERT_TRUE(Decode(decoder, ClaimingSize(vga, 4096, 4096), picture));
  EXPECT_EQ(picture.width, 4096);
  ASSERT_TRUE(Decode(decoder, vga, picture));
  EXPECT_EQ(picture.pixels.capacity(), 640u * 480 * 4);
  buffer = picture.pixels.data();
  ASSERT_TRUE(Decode(decoder, vga, picture));
  EXPECT_EQ(picture.pixels.data(), buffer);
}

// Each thread that decodes gets its own start of the platform's decoder: a frame decoded
// on a fresh thread (as the receive thread decodes ahead) is the one the owner decodes.
TEST(JpegDecoder, DecodesTheSameOnAnotherThread) {
  const std::string jpeg = MakeJpeg(320, 240);
  JpegDecoder decoder;
  Picture here, there;
  ASSERT_TRUE(Decode(decoder, jpeg, here));
  bool decoded = false;
  std::thread worker([&] {
    JpegDecoder own;
    decoded = Decode(own, jpeg, there);
  });
  worker.join();
  EXPECT_TRUE(decoded);
  EXPECT_EQ(there.width, 320);
  EXPECT_TRUE(there.pixels == here.pixels);
}

}  // namespace
}  // namespace pavorik::testing
