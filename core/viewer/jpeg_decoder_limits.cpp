// The decoder's limits and buffer rule, the same whichever library decodes.
#include <algorithm>

#include "viewer/jpeg_decoder.h"
#include "viewer/jpeg_markers.h"

namespace pavorik {

// Checks the sides before counting scans; on false the reason is in error and the picture has not
// been touched.
bool JpegDecoder::WithinLimits(std::span<const std::uint8_t> data, int width, int height, std::string& error) {
  if (width > kMaxSide || height > kMaxSide) {
    error = "picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large";
    return false;
  }
  // Partial blocks count whole. E.g. 1600x1200: 200 x 150 = 30000 blocks, so up to 10 scans pass
  // and 11 (330000) are refused; one scan or none always passes.
  const long long blocks = static_cast<long long>((width + 7) / 8) * ((height + 7) / 8);
  const long long scans = CountJpegScans(data);
  if (scans > 1 && scans * blocks > kMaxScanBlocks) {
    error = "picture of " + std::to_string(scans) + " scans at " + std::to_string(width) + "x" +
            std::to_string(height) + " pixels is too costly to decode";
    return false;
  }
  return true;
}

// Spare capacity up to kReusedBufferBytes is kept; above that the buffer is asked to shrink, e.g.
// a 640x480 frame after a 4096x4096 one.
void JpegDecoder::FitPicture(Picture& picture, int width, int height) {
  picture.width = width;
  picture.height = height;
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  picture.pixels.resize(bytes);
  if (picture.pixels.capacity() > std::max(bytes, kReusedBufferBytes)) picture.pixels.shrink_to_fit();
}

}  // namespace pavorik
