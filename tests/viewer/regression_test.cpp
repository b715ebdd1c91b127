// Faults that fuzzing and the flood tests found in the frame path, each kept here so it
// stays mended.
#include <gtest/gtest.h>

#include "viewer/jpeg_decoder.h"
#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

// A progressive JPEG whose last scan is repeated: a datagram of a few kilobytes that
// costs the decoder a pass over every block of the picture for each copy.
std::string ManyScans(int width, int height, int copies) {
  const std::string jpeg = StripedProgressiveJpeg(width, height);
  const std::size_t last = jpeg.rfind("\xFF\xDA");
  const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
  std::string result = jpeg.substr(0, jpeg.size() - 2);
  for (int i = 0; i < copies; ++i) result += scan;
  return result + "\xFF\xD9";
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Found by timing the frame path: 1000 copies of one scan in a 19 KB datagram held the
// window's thread for about eight seconds. Such a frame is now refused before decoding.
TEST(DecoderRegression, FrameWithHundredsOfScansIsRefused) {
  const std::string frame = ManyScans(1024, 1024, 1000);
  ASSERT_LT(frame.size(), 65507u);
  JpegDecoder decoder;
  Picture picture;
  picture.width = 7;
  std::string error;
  EXPECT_FALSE(decoder.Decode(Bytes(frame), picture, error));
  EXPECT_NE(error.find("scans"), std::string::npos) << error;
  EXPECT_EQ(picture.width, 7);

  // Ordinary progressive frames still show, as do a few repeated scans on a small picture.
  const std::string usual = ManyScans(640, 480, 0);
  EXPECT_TRUE(decoder.Decode(Bytes(usual), picture, error)) << error;
  EXPECT_EQ(picture.width, 640);
  EXPECT_TRUE(decoder.Decode(Bytes(ManyScans(160, 120, 20)), picture, error)) << error;
}

class FrameRegression : public ViewerTest {};

TEST_F(FrameRegression, CostlyFrameShowsFrameErrorAndTheNextFrameShows) {
  StartServers();
  Answer("192.168.1.7");
  view.SelectRow("192.168.1.7");
  form->LV1DblClick();
  Frame(ManyScans(1024, 1024, 1000), "192.168.1.7");
  EXPECT_EQ(view.panels[0], "Frame Error");
  Frame(MakeJpeg(640, 480), "192.168.1.7");
  EXPECT_EQ(view.panels[0], "ESP connected: 192.168.1.7");
}

}  // namespace
}  // namespace pavorik::testing
