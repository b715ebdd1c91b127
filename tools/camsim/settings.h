#pragma once
// The sensor state a camera command changes, and the frame sizes by index.
#include <array>

namespace pavorik::camsim {

struct FrameSize {
  int width;
  int height;
};

// "Resolution:" indexes 0 to 4, as the viewer's frame size list numbers them.
inline constexpr std::array<FrameSize, 5> kFrameSizes{{{480, 320}, {640, 480}, {800, 600}, {1024, 768}, {1280, 720}}};

// "WhiteBalance:" indexes.
enum class WhiteBalance { kAuto = 0, kSunny = 1, kCloudy = 2, kOffice = 3, kHome = 4 };

struct PictureSettings {
  int resolution = 1;  // index into kFrameSizes
  int quality = 12;    // camera JPEG quality: lower number, better picture
  WhiteBalance white_balance = WhiteBalance::kAuto;
  int saturation = 0;  // -2 to 2, as the three below
  int contrast = 0;
  int brightness = 0;
  int sharpness = 0;
  bool flash = false;
  bool grayscale = false;
  bool colorbars = false;
  bool mirror = false;

  FrameSize Size() const { return kFrameSizes[static_cast<std::size_t>(resolution)]; }
  bool operator==(const PictureSettings&) const = default;
};

// Camera quality range the simulator takes (the boards' sensor takes 0 to 63).
inline constexpr int kMinQuality = 0;
inline constexpr int kMaxQuality = 63;

}  // namespace pavorik::camsim
