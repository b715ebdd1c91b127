#pragma once
// Frame and wallpaper decoding: libjpeg-turbo on Linux, the Windows Imaging Component
// on Windows, with the same limits. A frame whose header cannot be read fails; damage
// behind a sound header still gives a picture as far as the platform's decoder allows.
// The decoder never ends the process, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "viewer/view.h"

namespace pavorik {

class JpegDecoder {
 public:
  // The largest side accepted; these sensors make at most 1600 x 1200, and a hostile
  // header must not make us allocate gigabytes.
  static constexpr int kMaxSide = 4096;
  // The most scans times 8x8 blocks a multi-scan frame may cost: that of a standard
  // progressive frame (10 scans) at 1600 x 1200, which decodes within a frame interval.
  // Each scan is a pass over every block, so a datagram of a few kilobytes with hundreds
  // of scans would cost several frame intervals, and the frames queued behind it would
  // show seconds late. Single-scan frames, as the cameras send, are not limited.
  static constexpr long long kMaxScanBlocks = 1600 / 8 * (1200 / 8) * 10;
  // Picture buffers are reused from frame to frame up to the size of a 1600 x 1200
  // frame; a larger one, grown by an odd or hostile frame, is given back as soon as a
  // frame needs less, so that such frames cannot keep the memory.
  static constexpr std::size_t kReusedBufferBytes = std::size_t{1600} * 1200 * 4;

  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Decodes into picture, reusing its buffer. False, with the reason in error and the
  // picture untouched, when the bytes are no JPEG the decoder can read or turn into
  // BGRX pixels.
  bool Decode(std::span<const std::uint8_t> data, Picture& picture, std::string& error);
  // Whether the last successful Decode met damage in the image data, so that parts of
  // the picture kept what the buffer held before.
  bool LastDecodeDamaged() const { return damaged_; }

 private:
  // Both platforms: the size and scan-cost limits, checked from the header before any
  // decoding; and the picture given the header's size, its buffer reused or given back.
  static bool WithinLimits(std::span<const std::uint8_t> data, int width, int height, std::string& error);
  static void FitPicture(Picture& picture, int width, int height);

  void* handle_;  // the platform decoder's state
  bool damaged_ = false;
};

}  // namespace pavorik
