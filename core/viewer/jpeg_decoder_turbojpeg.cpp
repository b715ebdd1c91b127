#include <turbojpeg.h>

#include <new>
#include <string>

#include "viewer/jpeg_decoder.h"

namespace pavorik {
namespace {

// After a failed header the library's state is not reset for the next picture
// ("two SOI markers"): start over with a fresh handle.
void Renew(void*& handle) {
  tjhandle fresh = tjInitDecompress();
  if (!fresh) throw std::bad_alloc();
  tjDestroy(static_cast<tjhandle>(handle));
  handle = fresh;
}

}  // namespace

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {
  if (!handle_) throw std::bad_alloc();
}

JpegDecoder::~JpegDecoder() { tjDestroy(static_cast<tjhandle>(handle_)); }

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
    Renew(handle_);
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
  if (!WithinLimits(data, width, height, error)) return false;
  FitPicture(picture, width, height);
  // A warning or an error in the image data still leaves a picture of the header's
  // size: what was decoded shows, the rest keeps the previous content.
  damaged_ = tjDecompress2(handle, data.data(), static_cast<unsigned long>(data.size()), picture.pixels.data(), width,
                           picture.Stride(), height, TJPF_BGRX, TJFLAG_FASTDCT) != 0;
  if (damaged_ && tjGetErrorCode(handle) == TJERR_FATAL) Renew(handle_);
  return true;
}

}  // namespace pavorik
