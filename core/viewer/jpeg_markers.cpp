/*
 * Walks a JPEG's marker segments from the start marker to the first frame header, noting an Adobe
 * transform met on the way, and counts start-of-scan byte pairs over the whole buffer.
 */
#include "viewer/jpeg_markers.h"

namespace pavorik {
namespace {

int BigEndian16(std::span<const std::uint8_t> data, std::size_t at) { return data[at] << 8 | data[at + 1]; }

bool IsFrameMarker(std::uint8_t marker) {
  // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

std::optional<JpegFrameHeader> ReadJpegFrameHeader(std::span<const std::uint8_t> data) {
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  JpegFrameHeader header;
  std::size_t at = 2;
  while (true) {
    // Any number of fill bytes 0xFF may stand before a marker.
    if (at >= data.size() || data[at] != 0xFF) return std::nullopt;
    while (at < data.size() && data[at] == 0xFF) ++at;
    if (at >= data.size()) return std::nullopt;
    const std::uint8_t marker = data[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;           // no length follows
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before
    if (at + 2 > data.size()) return std::nullopt;
    // The length counts its own two bytes but not the marker: e.g. a three-component frame header
    // has length 2 + 6 + 3 * 3 = 17.
    const std::size_t length = static_cast<std::size_t>(BigEndian16(data, at));
    if (length < 2 || at + length > data.size()) return std::nullopt;
    const std::span<const std::uint8_t> segment = data.subspan(at + 2, length - 2);
    if (IsFrameMarker(marker)) {
      if (segment.size() < 6) return std::nullopt;
      header.frameMarker = marker;
      header.precision = segment[0];
      header.height = BigEndian16(segment, 1);
      header.width = BigEndian16(segment, 3);
      header.components = segment[5];
      // Each component takes three bytes after the six fixed ones; a header cut short there yields
      // nothing rather than a partial size.
      if (segment.size() < 6 + 3 * static_cast<std::size_t>(header.components)) return std::nullopt;
      return header;
    }
    // APP14 "Adobe": version 2, flags 4, then the transform (0 none, 1 YCbCr, 2 YCCK).
    if (marker == 0xEE && segment.size() >= 12 && segment[0] == 'A' && segment[1] == 'd' && segment[2] == 'o' &&
        segment[3] == 'b' && segment[4] == 'e')
      header.adobeTransform = segment[11];
    // at points at the length bytes, so this skips the whole segment and lands on the next
    // marker's 0xFF.
    at += length;
  }
}

// The pairs are checked at every position, so 0xFF 0xFF 0xDA counts once.
long long CountJpegScans(std::span<const std::uint8_t> data) {
  long long scans = 0;
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xDA) ++scans;
  }
  return scans;
}

}  // namespace pavorik
