#pragma once
// What a JPEG's markers say before any decoding: the frame header's size and kind,
// the colour transform of an Adobe segment, and how many scans follow. Read by hand
// where the platform's decoder tells too little before it decodes.
#include <cstdint>
#include <optional>
#include <span>

namespace pavorik {

struct JpegFrameHeader {
  std::uint8_t frameMarker = 0;  // the second byte of the SOFn marker, 0xC0..0xCF
  int precision = 0;             // bits per sample
  int width = 0;
  int height = 0;  // 0 when a DNL segment would give it later
  int components = 0;
  int adobeTransform = -1;  // of an Adobe APP14 segment before the frame, -1 when none
};

// The first frame header after the start marker, or nothing when the bytes do not
// begin with one (not a JPEG, cut short or malformed before it).
std::optional<JpegFrameHeader> ReadJpegFrameHeader(std::span<const std::uint8_t> data);

// Start-of-scan markers. Entropy-coded data never holds 0xFF 0xDA (a data byte 0xFF is
// always followed by 0x00), so this counts the scans, or more when a header segment
// happens to hold those bytes.
long long CountJpegScans(std::span<const std::uint8_t> data);

}  // namespace pavorik
