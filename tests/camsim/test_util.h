#pragma once
// Helpers shared by the camera simulator's tests.
#include <string>
#include <string_view>
#include <vector>

#include "camsim/camera.h"
#include "camsim/jpeg.h"

namespace pavorik::camsim::testing {

struct Sent {
  std::string ip;
  int port = 0;
  std::string bytes;
};

// Keeps every datagram a camera sends.
class RecordingTransport final : public Transport {
 public:
  bool SendTo(const std::string& ip, int port, std::string_view bytes) override {
    sent.push_back({ip, port, std::string(bytes)});
    return true;
  }
  std::vector<Sent> Take() {
    std::vector<Sent> out;
    out.swap(sent);
    return out;
  }
  std::vector<Sent> sent;
};

inline RgbImage Decode(std::string_view jpeg) {
  RgbImage image;
  std::string error;
  if (!DecodeJpeg(jpeg, image, error)) image = RgbImage{};
  return image;
}

// Mean of one channel over a rectangle.
inline double MeanChannel(const RgbImage& image, int channel, int x0, int y0, int x1, int y1) {
  double sum = 0;
  long count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x, ++count) sum += image.Pixel(x, y)[channel];
  }
  return count ? sum / static_cast<double>(count) : 0;
}

// True when every pixel has equal red, green and blue.
inline bool AllGray(const RgbImage& image) {
  for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
    if (image.pixels[i] != image.pixels[i + 1] || image.pixels[i] != image.pixels[i + 2]) return false;
  }
  return !image.pixels.empty();
}

// Checks that the bars stand in the given order, at three quarters of the height (below
// the caption), within a tolerance for the JPEG's losses.
inline bool ShowsColorBars(const RgbImage& image, bool mirrored) {
  if (image.width < 8) return false;
  const int y = image.height * 3 / 4;
  for (int bar = 0; bar < 8; ++bar) {
    const int x = (2 * bar + 1) * image.width / 16;
    const auto& want = kColorBars[static_cast<std::size_t>(mirrored ? 7 - bar : bar)];
    for (int c = 0; c < 3; ++c) {
      const double got = MeanChannel(image, c, x - 4, y - 4, x + 4, y + 4);
      if (got < want[static_cast<std::size_t>(c)] - 24.0 || got > want[static_cast<std::size_t>(c)] + 24.0)
        return false;
    }
  }
  return true;
}

}  // namespace pavorik::camsim::testing
