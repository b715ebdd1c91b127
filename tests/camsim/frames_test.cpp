/*
 * Checks FrameMaker's JPEG frames: size per resolution index, that each picture setting moves a
 * measured property of the picture, caption and counter-driven change, quality against byte size,
 * and playback from folders loaded by LoadFrameFolder. Exact checks use maker.Picture(), the RGB
 * image before encoding, because JPEG loss would spoil pixel comparisons; coarser checks decode
 * the JPEG. Small helpers turn an RgbImage into one number, so each setting test just compares
 * that number with the default picture's.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "camsim/frame_maker.h"
#include "temp_folder.h"
#include "test_util.h"
#include "under_wine.h"

namespace pavorik::camsim {
namespace {

using pavorik::testing::UnderWine;
using testing::AllGray;
using testing::Decode;
using testing::MeanChannel;
using testing::ShowsColorBars;

// Fixed camera address, counter and time text, so every picture made from it is the same unless a
// test changes one field.
const FrameInfo kInfo{"127.0.0.10", 123, "12:34:56.789"};

// The picture before encoding, for exact pixel comparisons.
RgbImage Picture(const PictureSettings& settings, const FrameInfo& info = kInfo) {
  // The empty-result check prints Error() so a failed encode shows before the picture is used.
  FrameMaker maker;
  EXPECT_FALSE(maker.Make(settings, info).empty()) << maker.Error();
  return maker.Picture();
}

std::string Jpeg(const PictureSettings& settings, const FrameInfo& info = kInfo) {
  FrameMaker maker;
  return std::string(maker.Make(settings, info));
}

// Averages every channel of every pixel together; brightness and flash are judged by it.
double Mean(const RgbImage& p) {
  double sum = 0;
  for (auto v : p.pixels) sum += v;
  return sum / static_cast<double>(p.pixels.size());
}

// Mean distance of each pixel's channels from their average: how colourful it is.
double Chroma(const RgbImage& p) {
  double sum = 0;
  for (std::size_t i = 0; i < p.pixels.size(); i += 3) {
    // pixels holds packed RGB, three bytes per pixel, so i steps by three and reads one pixel's
    // channels.
    const double avg = (p.pixels[i] + p.pixels[i + 1] + p.pixels[i + 2]) / 3.0;
    sum += std::abs(p.pixels[i] - avg) + std::abs(p.pixels[i + 1] - avg) + std::abs(p.pixels[i + 2] - avg);
  }
  return sum / static_cast<double>(p.pixels.size());
}

// Standard deviation of all channel values around Mean; higher contrast must widen it.
double Spread(const RgbImage& p) {
  const double mean = Mean(p);
  double sum = 0;
  for (auto v : p.pixels) sum += (v - mean) * (v - mean);
  return std::sqrt(sum / static_cast<double>(p.pixels.size()));
}

// Sum of second differences along rows: how crisp the edges are.
double Edges(const RgbImage& p) {
  double sum = 0;
  // Every fourth row and only the green channel are sampled; x runs from 1 to width-2 so both
  // neighbours exist, e.g. a value of 100 between 90 and 90 adds 20.
  for (int y = 0; y < p.height; y += 4) {
    for (int x = 1; x + 1 < p.width; ++x) {
      const int c = p.Pixel(x, y)[1];
      sum += std::abs(2 * c - p.Pixel(x - 1, y)[1] - p.Pixel(x + 1, y)[1]);
    }
  }
  return sum;
}

double RedOverBlue(const RgbImage& p) {
  // Red mean over blue mean for the whole picture; warmer white balances raise it and office
  // lowers it.
  return MeanChannel(p, 0, 0, 0, p.width, p.height) / MeanChannel(p, 2, 0, 0, p.width, p.height);
}

// Each frame is one JPEG of the chosen frame size that fits one datagram.
TEST(CamsimFrames, FrameSizeFollowsResolution) {
  // Resolution indices 0 to 4 map to these width and height pairs in order.
  const int sizes[][2] = {{480, 320}, {640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
  FrameMaker maker;
  for (int index = 0; index < 5; ++index) {
    PictureSettings s;
    s.resolution = index;
    const std::string_view jpeg = maker.Make(s, kInfo);
    int w = 0, h = 0;
    ASSERT_TRUE(JpegSize(jpeg, w, h)) << index;
    EXPECT_EQ(w, sizes[index][0]);
    EXPECT_EQ(h, sizes[index][1]);
    EXPECT_LE(jpeg.size(), kMaxFrameBytes);
  }
}

// Every setting changes the picture, each the way its name says.
TEST(CamsimFrames, SettingsChangeThePicture) {
  // Each comparison changes one field from the defaults and measures against the default picture.
  const RgbImage plain = Picture({});
  auto with = [](auto change) {
    PictureSettings s;
    change(s);
    return Picture(s);
  };
  EXPECT_GT(RedOverBlue(with([](auto& s) { s.white_balance = WhiteBalance::kSunny; })), RedOverBlue(plain));
  EXPECT_GT(RedOverBlue(with([](auto& s) { s.white_balance = WhiteBalance::kCloudy; })), RedOverBlue(plain));
  EXPECT_GT(RedOverBlue(with([](auto& s) { s.white_balance = WhiteBalance::kHome; })), RedOverBlue(plain));
  EXPECT_LT(RedOverBlue(with([](auto& s) { s.white_balance = WhiteBalance::kOffice; })), RedOverBlue(plain));
  EXPECT_GT(Chroma(with([](auto& s) { s.saturation = 2; })), Chroma(plain));
  EXPECT_LT(Chroma(with([](auto& s) { s.saturation = -2; })), Chroma(plain));
  EXPECT_GT(Spread(with([](auto& s) { s.contrast = 2; })), Spread(plain));
  EXPECT_LT(Spread(with([](auto& s) { s.contrast = -2; })), Spread(plain));
  EXPECT_GT(Mean(with([](auto& s) { s.brightness = 2; })), Mean(plain));
  EXPECT_LT(Mean(with([](auto& s) { s.brightness = -2; })), Mean(plain));
  EXPECT_GT(Edges(with([](auto& s) { s.sharpness = 2; })), Edges(plain));
  EXPECT_LT(Edges(with([](auto& s) { s.sharpness = -2; })), Edges(plain));
  // Flash must lift the mean by more than 20 levels, not just nudge it.
  EXPECT_GT(Mean(with([](auto& s) { s.flash = true; })), Mean(plain) + 20);
}

TEST(CamsimFrames, GrayscaleFramesHaveEqualChannels) {
  PictureSettings s;
  s.grayscale = true;
  // Checked on the decoded JPEG, so the encoding must keep channels equal too; the last line shows
  // a colour picture fails AllGray.
  const RgbImage decoded = Decode(Jpeg(s));
  ASSERT_EQ(decoded.width, 640);
  EXPECT_TRUE(AllGray(decoded));
  EXPECT_FALSE(AllGray(Decode(Jpeg({}))));
}

TEST(CamsimFrames, MirrorFlipsEachRow) {
  PictureSettings mirrored;
  mirrored.mirror = true;
  const RgbImage a = Picture({});
  const RgbImage b = Picture(mirrored);
  ASSERT_EQ(a.width, b.width);
  bool differs = false;
  for (int y = 0; y < a.height; y += 7) {
    for (int x = 0; x < a.width; ++x) {
      // Pixel x of the plain picture must equal pixel width-1-x of the mirrored one, e.g. with
      // width 640 pixel 0 matches 639; rows step by 7 to keep the loop short.
      ASSERT_EQ(std::memcmp(a.Pixel(x, y), b.Pixel(a.width - 1 - x, y), 3), 0) << x << "," << y;
      differs = differs || std::memcmp(a.Pixel(x, y), b.Pixel(x, y), 3) != 0;
    }
  }
  // Without this, a left-right symmetric picture would pass the check above even if mirroring did
  // nothing.
  EXPECT_TRUE(differs);
}

TEST(CamsimFrames, ColorBarsShowTheEightBars) {
  PictureSettings s;
  s.colorbars = true;
  s.resolution = 4;
  // The second argument is set to match mirror in each call.
  EXPECT_TRUE(ShowsColorBars(Decode(Jpeg(s)), false));
  s.mirror = true;
  EXPECT_TRUE(ShowsColorBars(Decode(Jpeg(s)), true));
  s = {};
  EXPECT_FALSE(ShowsColorBars(Decode(Jpeg(s)), false));
}

// The scene moves and names its camera: frames of other counters or cameras differ.
TEST(CamsimFrames, SceneMovesAndShowsCameraAndCounter) {
  // Lines are the address, the counter as # with six zero-padded digits, e.g. 123 gives #000123,
  // and the time text.
  const auto lines = SceneRenderer::CaptionLines(kInfo);
  EXPECT_EQ(lines[0], "127.0.0.10");
  EXPECT_EQ(lines[1], "#000123");
  EXPECT_EQ(lines[2], "12:34:56.789");
  const RgbImage base = Picture({});
  EXPECT_NE(Picture({}, {"127.0.0.10", 124, kInfo.time_text}).pixels, base.pixels);
  EXPECT_NE(Picture({}, {"127.0.0.11", 123, kInfo.time_text}).pixels, base.pixels);
  // The same info twice gives the same pixels, so the differences above come from counter and
  // address and not from chance.
  EXPECT_EQ(Picture({}).pixels, base.pixels);
}

// Lower quality numbers give better pictures and so larger frames, as on the boards.
TEST(CamsimFrames, QualityNumberSetsByteSize) {
  if (UnderWine()) GTEST_SKIP() << "Wine's JPEG encoder ignores the quality";
  // Starting at SIZE_MAX lets the first quality pass; each larger quality number must then give a
  // strictly smaller frame.
  std::size_t previous = SIZE_MAX;
  for (int quality : {4, 12, 20, 40}) {
    PictureSettings s;
    s.quality = quality;
    const std::size_t size = Jpeg(s).size();
    EXPECT_LT(size, previous) << quality;
    previous = size;
  }
}

// A picture that would not fit in one datagram is encoded at a lower quality instead.
TEST(CamsimFrames, OversizeFramesGetALowerQuality) {
  if (UnderWine()) GTEST_SKIP() << "Wine's JPEG encoder ignores the quality";
  // Random noise barely compresses, so a 1280 by 720 frame at quality 0 cannot fit kMaxFrameBytes
  // and forces the maker to encode at a lower quality.
  FrameFolder noise;
  RgbImage picture;
  picture.Resize(1280, 720);
  std::mt19937 rng(5);
  for (auto& v : picture.pixels) v = static_cast<std::uint8_t>(rng());
  noise.names.push_back("noise");
  noise.pictures.push_back(picture);

  FrameMaker maker(&noise);
  PictureSettings s;
  s.resolution = 4;
  s.quality = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string_view jpeg = maker.Make(s, kInfo);
    ASSERT_FALSE(jpeg.empty()) << maker.Error();
    EXPECT_LE(jpeg.size(), kMaxFrameBytes);
    EXPECT_EQ(Decode(jpeg).width, 1280);
  }
  // The quality used ends below what quality 0 maps to, and Lowered counts each of the three
  // frames that needed it.
  EXPECT_LT(maker.LastQuality(), TurboQuality(0));
  EXPECT_EQ(maker.Lowered(), 3u);
}

class FrameFolderTest : public ::testing::Test {
 protected:
  std::string WriteJpeg(const std::string& name, std::array<std::uint8_t, 3> colour, int w = 64, int h = 48) {
    RgbImage image;
    image.Resize(w, h);
    // Index modulo 3 picks the channel within the packed RGB bytes, filling every pixel with the
    // colour.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = colour[i % 3];
    JpegEncoder encoder;
    // The bytes are returned as well as written, so raw playback can compare frames with the
    // files.
    std::string bytes(encoder.Encode(image, 90, false));
    Write(name, bytes);
    return bytes;
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  pavorik::testing::TempFolder temp_;
  // Declared after temp_ so the folder exists before the reference is bound.
  const std::filesystem::path& dir_ = temp_.path();
};

// Pictures play in name order, scaled to the frame size, with the settings applied.
TEST_F(FrameFolderTest, PlaysPicturesInOrder) {
  // Written out of name order and with mixed extension case; a.JPG must still play first and
  // notes.txt must be skipped, leaving two pictures.
  WriteJpeg("b.jpeg", {0, 0, 255});
  WriteJpeg("a.JPG", {255, 0, 0});
  Write("notes.txt", "not a picture");
  std::string error;
  const auto folder = LoadFrameFolder(dir_.string(), false, error);
  ASSERT_TRUE(folder) << error;
  ASSERT_EQ(folder->Count(), 2u);

  FrameMaker maker(&*folder);
  PictureSettings s;
  // The counter picks the picture by index modulo the count: 0 and 2 show a.JPG in red, 1 shows
  // b.jpeg in blue.
  for (std::uint64_t counter : {0u, 1u, 2u}) {
    const RgbImage frame = Decode(maker.Make(s, {"127.0.0.10", counter, "t"}));
    ASSERT_EQ(frame.width, 640);
    const bool red = counter % 2 == 0;
    // A block near the centre is averaged with a tolerance of 12 for scaling and JPEG loss.
    EXPECT_NEAR(MeanChannel(frame, 0, 300, 300, 340, 340), red ? 255 : 0, 12) << counter;
    EXPECT_NEAR(MeanChannel(frame, 2, 300, 300, 340, 340), red ? 0 : 255, 12) << counter;
  }
  s.grayscale = true;
  EXPECT_TRUE(AllGray(Decode(maker.Make(s, {"127.0.0.10", 0, "t"}))));
}

TEST_F(FrameFolderTest, RawPlaybackSendsTheFilesUnchanged) {
  const std::string a = WriteJpeg("1.jpg", {10, 200, 30});
  const std::string b = WriteJpeg("2.jpg", {200, 10, 30}, 32, 32);
  std::string error;
  const auto folder = LoadFrameFolder(dir_.string(), true, error);
  ASSERT_TRUE(folder) << error;
  FrameMaker maker(&*folder);
  // Raw playback returns file bytes unchanged even for the 32 by 32 picture that does not match
  // the frame size, and counter 2 wraps back to the first file.
  EXPECT_EQ(maker.Make({}, {"x", 0, "t"}), a);
  EXPECT_EQ(maker.Make({}, {"x", 1, "t"}), b);
  EXPECT_EQ(maker.Make({}, {"x", 2, "t"}), a);
}

TEST_F(FrameFolderTest, UnusableFoldersAreRefusedWithReason) {
  std::string error;
  EXPECT_FALSE(LoadFrameFolder((dir_ / "missing").string(), false, error));
  EXPECT_NE(error.find("not a readable folder"), std::string::npos) << error;

  // The folder exists but holds no pictures yet.
  EXPECT_FALSE(LoadFrameFolder(dir_.string(), false, error));
  EXPECT_NE(error.find("no .jpg"), std::string::npos) << error;

  // A file that is not a valid JPEG must be named in the error.
  Write("broken.jpg", "\xff\xd8 this is no JPEG");
  EXPECT_FALSE(LoadFrameFolder(dir_.string(), false, error));
  EXPECT_NE(error.find("broken.jpg"), std::string::npos) << error;
  // Removed so the raw check below fails only on size.
  std::filesystem::remove(dir_ / "broken.jpg");

  // Raw files must each fit in one datagram.
  RgbImage noise;
  noise.Resize(1024, 768);
  std::mt19937 rng(1);
  for (auto& v : noise.pixels) v = static_cast<std::uint8_t>(rng());
  JpegEncoder encoder;
  Write("big.jpg", std::string(encoder.Encode(noise, 95, false)));
  EXPECT_FALSE(LoadFrameFolder(dir_.string(), true, error));
  EXPECT_NE(error.find("at most 65507"), std::string::npos) << error;
  // The same oversize file loads without raw playback, so only raw playback limits file size.
  EXPECT_TRUE(LoadFrameFolder(dir_.string(), false, error)) << error;
}

}  // namespace
}  // namespace pavorik::camsim
