#pragma once
// Makes one camera's frames: renders a picture and encodes it as one JPEG that fits in
// one UDP datagram, with the buffers reused from frame to frame.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "camsim/jpeg.h"
#include "camsim/scene.h"
#include "camsim/settings.h"

namespace pavorik::camsim {

// The largest UDP payload over IPv4: a frame never exceeds it.
inline constexpr std::size_t kMaxFrameBytes = 65507;

// Pictures read from a folder of JPEG files, played in a loop in name order.
struct FrameFolder {
  bool raw = false;                // send the files' bytes as they are
  std::vector<std::string> names;  // file names, sorted
  std::vector<RgbImage> pictures;  // decoded pictures (not raw)
  std::vector<std::string> files;  // file bytes (raw)

  std::size_t Count() const { return names.size(); }
};

// Reads every *.jpg / *.jpeg file of dir. Raw playback keeps each file's bytes and needs
// each to fit in one datagram; otherwise the files are decoded once here, so that the
// settings can be applied to them. Fails with a message when the folder cannot be read,
// holds no JPEG file, or a file is no picture.
std::optional<FrameFolder> LoadFrameFolder(const std::string& dir, bool raw, std::string& error);

// The camera's quality number (lower is better) as libjpeg's quality (higher is better).
int TurboQuality(int camera_quality);

class FrameMaker {
 public:
  explicit FrameMaker(const FrameFolder* folder = nullptr) : folder_(folder) {}

  // The JPEG bytes of one frame, valid until the next call; empty when none could be
  // made (Error() tells why). A frame that would be too large at the asked quality is
  // encoded at a lower quality, and later frames start from that lower quality until a
  // setting changes.
  std::string_view Make(const PictureSettings& settings, const FrameInfo& info);

  int LastQuality() const { return last_quality_; }   // libjpeg quality of the last frame
  std::uint64_t Lowered() const { return lowered_; }  // frames made at a lower quality
  const std::string& Error() const { return error_; }
  const RgbImage& Picture() const { return picture_; }  // the last rendered picture

 private:
  const FrameFolder* folder_;
  SceneRenderer renderer_;
  JpegEncoder encoder_;
  RgbImage picture_;
  std::optional<PictureSettings> cap_for_;
  int cap_ = 100;
  int last_quality_ = 0;
  std::uint64_t lowered_ = 0;
  std::string error_;
};

}  // namespace pavorik::camsim
