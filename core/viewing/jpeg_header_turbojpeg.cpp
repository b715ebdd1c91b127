/*
 * Implements JpegHeaderReader with TurboJPEG. One decompress handle is kept for the reader's
 * lifetime and used to read only the width and height. A failed read swaps in a new handle.
 * Failing to create a handle throws bad_alloc.
 */
#include <turbojpeg.h>

#include <new>

#include "viewing/jpeg_header.h"

namespace pavorik {

JpegHeaderReader::JpegHeaderReader() : handle_(tjInitDecompress()) {
  if (!handle_) throw std::bad_alloc();
}

JpegHeaderReader::~JpegHeaderReader() { tjDestroy(static_cast<tjhandle>(handle_)); }

std::optional<FrameSize> JpegHeaderReader::Read(std::span<const std::uint8_t> jpeg) {
  if (jpeg.empty()) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(static_cast<tjhandle>(handle_), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                          &height, &subsampling, &colorspace) != 0 ||
      width <= 0 || height <= 0) {
    // The library keeps state from a failed header ("two SOI markers"): start afresh.
    tjhandle fresh = tjInitDecompress();
    if (!fresh) throw std::bad_alloc();
    // The new handle is created before the old one is destroyed, so if creation throws, handle_
    // still holds a valid handle.
    tjDestroy(static_cast<tjhandle>(handle_));
    handle_ = fresh;
    return std::nullopt;
  }
  return FrameSize{width, height};
}

}  // namespace pavorik
