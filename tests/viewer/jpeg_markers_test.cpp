// Our own reading of a JPEG's frame header, which the Windows decoder applies its
// limits and refusals by: every kind of frame the decoders meet, and bytes that are no
// frame header at all.
#include "viewer/jpeg_markers.h"

#include <gtest/gtest.h>

#include "test_frames.h"

namespace pavorik::testing {
namespace {

// Views the string's characters as unsigned bytes without copying, so the span is usable only
// while that string lives unchanged.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Expected values for one case; adobe is the expected adobeTransform: -1 for the three-component
// frames, 0 for plain CMYK and 2 for YCCK.
struct Header {
  int marker, precision, width, height, components, adobe;
};

TEST(JpegMarkers, ReadsTheFrameHeaderOfEveryKind) {
  const std::string baseline = MakeJpeg(64, 48);
  // Offsets below count from this marker: +1 is its second byte (C0 to C3 gives lossless), +4 the
  // sample precision after the two length bytes, and +5 to +8 height then width.
  const std::size_t sof = baseline.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  std::string lossless = baseline, twelveBits = baseline, filled = baseline;
  lossless[sof + 1] = '\xC3';
  twelveBits[sof + 4] = 12;
  // Inserted right after the start marker, so the reader must skip 0xFF padding before it meets
  // the next marker.
  filled.insert(2, "\xFF\xFF\xFF");  // fill bytes before the next marker
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<Header> header;
  };
  // Each nullopt case fails at another step; substr(0, sof + 8) stops just before the width's low
  // byte.
  const std::vector<Case> cases{
      {"baseline", baseline, Header{0xC0, 8, 64, 48, 3, -1}},
      {"progressive", ProgressiveJpeg(320, 240, 60), Header{0xC2, 8, 320, 240, 3, -1}},
      {"YCCK", CmykJpeg(64, 48, true), Header{0xC0, 8, 64, 48, 4, 2}},
      {"CMYK", CmykJpeg(64, 48, false), Header{0xC0, 8, 64, 48, 4, 0}},
      {"lossless", lossless, Header{0xC3, 8, 64, 48, 3, -1}},
      {"12 bits a sample", twelveBits, Header{0xC0, 12, 64, 48, 3, -1}},
      {"claiming 65535x65535", ClaimingSize(baseline, 65535, 65535), Header{0xC0, 8, 65535, 65535, 3, -1}},
      {"fill bytes", filled, Header{0xC0, 8, 64, 48, 3, -1}},
      {"empty", "", std::nullopt},
      {"no picture", "no picture", std::nullopt},
      {"start marker only", "\xFF\xD8", std::nullopt},
      {"cut inside the frame header", baseline.substr(0, sof + 8), std::nullopt},
      {"a segment longer than the bytes", baseline.substr(0, 4) + "\xFF\xF0", std::nullopt},
      {"a scan before any frame header", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), std::nullopt},
      {"a second start marker", std::string("\xFF\xD8\xFF\xD8", 4) + baseline.substr(2), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto header = ReadJpegFrameHeader(Bytes(c.bytes));
    // ASSERT rather than EXPECT, so a wrongly missing header ends the case before the fields are
    // dereferenced.
    ASSERT_EQ(header.has_value(), c.header.has_value());
    if (!header) continue;
    EXPECT_EQ(header->frameMarker, c.header->marker);
    EXPECT_EQ(header->precision, c.header->precision);
    EXPECT_EQ(header->width, c.header->width);
    EXPECT_EQ(header->height, c.header->height);
    EXPECT_EQ(header->components, c.header->components);
    EXPECT_EQ(header->adobeTransform, c.header->adobe);
  }
}

TEST(JpegMarkers, CountsScans) {
  EXPECT_EQ(CountJpegScans(Bytes(MakeJpeg(64, 48))), 1);
  EXPECT_EQ(CountJpegScans(Bytes(ManyScanJpeg(64, 48, 500))), 500);
  // Empty input yields a count of zero, not an error value.
  EXPECT_EQ(CountJpegScans(Bytes("")), 0);
}

}  // namespace
}  // namespace pavorik::testing
