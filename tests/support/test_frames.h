#pragma once
// JPEG frames for tests. On Linux TurboJPEG makes them all. On Windows the baseline ones
// come from the Windows Imaging Component's encoder, and the kinds it cannot write
// (progressive and four-colour pictures) from copies the Linux build made, kept in
// frames/ and compiled into the tests (make_fixture_frames writes them anew).
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pavorik::testing {

// A baseline 4:2:0 JPEG of a gradient, so it is a real picture; shift moves the
// gradient, for frames of one size that differ. Wine's encoder ignores the quality.
std::string MakeJpeg(int width, int height, int quality = 80, int shift = 0);
// The same gradient as a progressive JPEG of the standard ten scans.
std::string ProgressiveJpeg(int width, int height, int shift = 0);
// A progressive grey JPEG of vertical stripes 64 pixels wide: what the camera of a
// fault report sent.
std::string StripedProgressiveJpeg(int width, int height);
// A progressive JPEG of one grey (three components), the base of ManyScanJpeg.
std::string GreyProgressiveJpeg(int width, int height);
// A four-colour JPEG: YCCK as TurboJPEG writes it from CMYK pixels, or plain CMYK with
// the Adobe marker's transform set to none.
std::string CmykJpeg(int width, int height, bool ycck);

// A progressive JPEG whose last scan is repeated until it has scans scans: each repeat
// is a few bytes, yet a full pass over the picture's blocks to decode.
std::string RepeatLastScan(const std::string& jpeg, int scans);
inline std::string ManyScanJpeg(int width, int height, int scans) {
  return RepeatLastScan(GreyProgressiveJpeg(width, height), scans);
}
// The JPEG with its baseline frame header claiming width x height.
std::string ClaimingSize(std::string jpeg, int width, int height);

// The size of the picture as the platform's decoder reads it whole; nothing when it
// cannot.
std::optional<std::pair<int, int>> DecodedSize(std::string_view jpeg);

}  // namespace pavorik::testing
