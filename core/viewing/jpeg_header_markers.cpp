// Windows: the size comes from the frame header as our own marker reading finds it,
// since the Windows Imaging Component reads a header only by starting to decode.
#include "viewer/jpeg_markers.h"
#include "viewing/jpeg_header.h"

namespace pavorik {

JpegHeaderReader::JpegHeaderReader() : handle_(nullptr) {}

JpegHeaderReader::~JpegHeaderReader() = default;

std::optional<FrameSize> JpegHeaderReader::Read(std::span<const std::uint8_t> jpeg) {
  const auto header = ReadJpegFrameHeader(jpeg);
  if (!header || header->width <= 0 || header->height <= 0) return std::nullopt;
  return FrameSize{header->width, header->height};
}

}  // namespace pavorik
