#pragma once
// Draws the simulated camera's pictures: a moving scene (or a played-back picture, or
// the colour bar test picture) with a caption that names the camera, the frame number
// and the time, and then the sensor settings applied to it the way a sensor would:
// white balance, brightness, contrast, flash, saturation, sharpness, grayscale, mirror.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "camsim/jpeg.h"
#include "camsim/settings.h"

namespace pavorik::camsim {

struct FrameInfo {
  std::string address;
  std::uint64_t counter = 0;
  std::string time_text;
};

// The eight bars, left to right: white, yellow, cyan, green, magenta, red, blue, black.
inline constexpr std::array<std::array<std::uint8_t, 3>, 8> kColorBars{
    {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}}};

class SceneRenderer {
 public:
  // Draws one frame into out, sized by the settings' frame size. With source set, the
  // source picture scaled to the frame stands in for the moving scene.
  void Render(const PictureSettings& settings, const FrameInfo& info, const RgbImage* source, RgbImage& out);

  // The caption's lines; the caption sits in the top left corner.
  static std::array<std::string, 3> CaptionLines(const FrameInfo& info);

 private:
  void DrawScene(const FrameInfo& info, RgbImage& out);
  void DrawSource(const RgbImage& source, RgbImage& out);
  static void DrawColorBars(RgbImage& out);
  static void DrawCaption(const FrameInfo& info, RgbImage& out);
  void ApplySettings(const PictureSettings& settings, RgbImage& out);
  void BuildTables(const PictureSettings& settings);

  std::vector<std::uint8_t> wide_row_;  // one diagonal band of the scene, reused
  std::vector<std::uint8_t> row_;       // a copy of one row for the sharpness filter
  std::vector<int> source_x_;           // source column for each frame column
  int source_x_from_ = -1;
  int source_x_to_ = -1;

  bool tables_valid_ = false;
  PictureSettings tables_for_;
  bool tables_identity_ = true;
  std::array<std::array<std::uint8_t, 256>, 3> tables_{};  // per channel: white balance, brightness, contrast, flash
};

}  // namespace pavorik::camsim
