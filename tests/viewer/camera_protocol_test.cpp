#include "viewer/camera_protocol.h"

#include <gtest/gtest.h>

#include "viewer/frame_texts.h"
#include "viewer/jpeg_decoder.h"
#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

TEST(CameraProtocol, DiscoveryAnswers) {
  struct Case {
    std::string text;
    std::optional<std::string> address;
  } cases[] = {
      {"  esp32_IP: 192.168.4.7 \r", "192.168.4.7"},
      {"esp32_IP:192.168.4.7:80", "192.168.4.7:80"},
      {"ESP32_IP:192.168.4.7", std::nullopt},
      {"esp32_IP", std::nullopt},
      {std::string("\0\x01"
                   "esp32_IP:10.0.0.9\r\n",
                   21),
       "10.0.0.9"},
      {"", std::nullopt},
      {"esp32_IP:", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadDiscoveryAnswer(c.text), c.address) << c.text;
}

TEST(CameraProtocol, SweepPrefixAndMessages) {
  EXPECT_EQ(SweepPrefix("10.1.5.20"), "10.1.5.");
  EXPECT_EQ(SweepPrefix(" 10 . 1 .5.20"), "10.1.5.");
  EXPECT_EQ(SweepPrefix(""), "...");
  EXPECT_EQ(SweepPrefix("10.1"), "10.1..");
  EXPECT_EQ(SettingMessage("Saturation", -2), "Saturation:-2");
  EXPECT_EQ(SettingMessage("Saturation", -2).size(), 13u);
  EXPECT_EQ(SettingMessage("Sharpness", 0).size(), 11u);
  EXPECT_EQ(std::string(kSensorDefaults).size(), 9u);
  EXPECT_EQ(std::string(kBoardRestart).size(), 11u);
  EXPECT_EQ(std::string(kDetachRequest).size(), 16u);
}

TEST(FrameTexts, FrameSizeAndTables) {
  EXPECT_EQ(FrameSizeText(51200, '.'), "Frame: 50.000 KB");
  EXPECT_EQ(FrameSizeText(51200, ','), "Frame: 50,000 KB");
  EXPECT_EQ(FrameSizeText(512, '.'), "Frame: .500 KB");
  EXPECT_EQ(FrameSizeText(0, '.'), "Frame: .000 KB");
  EXPECT_EQ(FrameSizeText(65507 * 1000, '.'), "Frame: 63971.680 KB");  // no thousands separator
  EXPECT_EQ(SnapshotFileName(MarchFourteenth()), "20250314_093005_ESP32_CAM_snapshot.png");
  EXPECT_EQ(ResolutionItemForWidth(1280), 4);
  EXPECT_EQ(ResolutionItemForWidth(320), std::nullopt);
}

// Bytes that are no readable JPEG fail; damage behind a sound header still decodes;
// a header beyond the sensors' sizes is refused before anything is allocated.
TEST(JpegDecoder, RefusesWhatItCannotReadAndSurvivesDamage) {
  JpegDecoder decoder;
  Picture picture;
  std::string error;
  const std::string jpeg = MakeJpeg(640, 480);
  ASSERT_TRUE(decoder.Decode({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()}, picture, error));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.pixels.size(), 640u * 480 * 4);

  std::string damaged = jpeg.substr(0, jpeg.size() / 2);  // cut in the image data
  for (std::size_t i = damaged.size() - 50; i < damaged.size(); ++i) damaged[i] = '\x55';
#ifdef _WIN32
  // WIC may refuse the whole frame where libjpeg-turbo shows what it decoded; a refusal
  // says why and leaves the picture alone.
  if (!decoder.Decode({reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size()}, picture, error)) {
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(picture.width, 640);
#else
  EXPECT_TRUE(decoder.Decode({reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size()}, picture, error));
#endif

  std::string huge = jpeg;
  const std::size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = '\xFF';  // 65535 x 65535
  EXPECT_FALSE(decoder.Decode({reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size()}, picture, error));
  EXPECT_EQ(picture.width, 640);  // untouched

  // Each refusal leaves the decoder ready for the next good picture.
  for (const std::string& bad : {std::string("garbage"), jpeg.substr(0, 20), std::string(), huge}) {
    EXPECT_FALSE(decoder.Decode({reinterpret_cast<const std::uint8_t*>(bad.data()), bad.size()}, picture, error));
    EXPECT_TRUE(decoder.Decode({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()}, picture, error))
        << error;
  }
}

}  // namespace
}  // namespace pavorik::testing
