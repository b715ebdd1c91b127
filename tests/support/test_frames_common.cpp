/*
 * Edits encoded JPEG bytes rather than encoding anew. One copies the last scan until the file
 * holds the asked number of scans; the other rewrites the size in the baseline frame header.
 */
#include "test_frames.h"

namespace pavorik::testing {

std::string RepeatLastScan(const std::string& jpeg, int scans) {
  const std::string sos("\xFF\xDA", 2);
  int have = 0;
  for (auto at = jpeg.find(sos); at != std::string::npos; at = jpeg.find(sos, at + 1)) ++have;
  const std::size_t last = jpeg.rfind(sos);
  // The last scan runs from its start-of-scan marker up to the final two bytes, the end-of-image
  // marker.
  const std::string lastScan = jpeg.substr(last, jpeg.size() - 2 - last);
  std::string out = jpeg.substr(0, jpeg.size() - 2);
  for (; have < scans; ++have) out += lastScan;
  return out + "\xFF\xD9";
}

std::string ClaimingSize(std::string jpeg, int width, int height) {
  const std::size_t sof = jpeg.find("\xFF\xC0");
  // The baseline header has its marker, a two-byte length and a precision byte, then height and
  // width big-endian; 1600 becomes 06 40.
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

}  // namespace pavorik::testing
