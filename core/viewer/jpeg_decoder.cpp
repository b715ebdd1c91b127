#include "viewer/jpeg_decoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <new>
#include <string>

namespace pavorik {
namespace {

// Start-of-scan markers. Entropy-coded data never holds 0xFF 0xDA (a data byte 0xFF is
// always followed by 0x00), so this counts the scans, or more when a header segment
// happens to hold those bytes.
long long CountScans(std::span<const std::uint8_t> data) {
  long long scans = 0;
  for (std::size_t i = 0; i + 1 < data.size(); ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xDA) ++scans;
  }
  return scans;
}

}  // namespace

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {
  if (!handle_) throw std::bad_alloc();
}

JpegDecoder::~JpegDecoder() { tjDestroy(static_cast<tjhandle>(handle_)); }

void JpegDecoder::Reset() {
  // After a failed header the library's state is not reset for the next picture
  // ("two SOI markers"): start over with a fresh handle.
  tjhandle fresh = tjInitDecompress();
  if (!fresh) throw std::bad_alloc();
  tjDestroy(static_cast<tjhandle>(handle_));
  handle_ = fresh;
}

bool JpegDecoder::Decode(std::span<const std::uint8_t> data, Picture& picture, std::string& error) {
  auto handle = static_cast<tjhandle>(handle_);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (data.empty()) {
    error = "no picture data";
    return false;
  }
  if (tjDecompressHeader3(handle, data.data(), static_cast<unsigned long>(data.size()), &width, &height, &subsampling,
                          &colorspace) != 0) {
    error = tjGetErrorStr2(handle);
    Reset();
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = "no picture size in the header";
    return false;
  }
  // Only these convert to BGRX; a four-colour (CMYK, YCCK) frame would fail only after
  // the picture took its size.
  if (colorspace != TJCS_YCbCr && colorspace != TJCS_GRAY && colorspace != TJCS_RGB) {
    error = "JPEG colour space " + std::to_string(colorspace) + " cannot be shown";
    return false;
  }
  if (width > kMaxSide || height > kMaxSide) {
    error = "picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large";
    return false;
  }
  const long long blocks = static_cast<long long>((width + 7) / 8) * ((height + 7) / 8);
  const long long scans = CountScans(data);
  if (scans > 1 && scans * blocks > kMaxScanBlocks) {
    error = "picture of " + std::to_string(scans) + " scans at " + std::to_string(width) + "x" +
            std::to_string(height) + " pixels is too costly to decode";
    return false;
  }
  picture.width = width;
  picture.height = height;
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  picture.pixels.resize(bytes);
  if (picture.pixels.capacity() > std::max(bytes, kReusedBufferBytes)) picture.pixels.shrink_to_fit();
  // A warning or an error in the image data still leaves a picture of the header's
  // size: what was decoded shows, the rest keeps the previous content.
  damaged_ = tjDecompress2(handle, data.data(), static_cast<unsigned long>(data.size()), picture.pixels.data(), width,
                           picture.Stride(), height, TJPF_BGRX, TJFLAG_FASTDCT) != 0;
  if (damaged_ && tjGetErrorCode(handle) == TJERR_FATAL) Reset();
  return true;
}

}  // namespace pavorik
