#include "viewer/jpeg_decoder.h"

#include <turbojpeg.h>

#include <new>

namespace pavorik {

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
  if (tjDecompressHeader3(handle, data.data(), static_cast<unsigned long>(data.size()), &width, &height,
                          &subsampling, &colorspace) != 0) {
    error = tjGetErrorStr2(handle);
    Reset();
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = "no picture size in the header";
    return false;
  }
  if (width > kMaxSide || height > kMaxSide) {
    error = "picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large";
    return false;
  }
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  // A warning or an error in the image data still leaves a picture of the header's
  // size: what was decoded shows, the rest keeps the previous content.
  if (tjDecompress2(handle, data.data(), static_cast<unsigned long>(data.size()), picture.pixels.data(), width,
                    picture.Stride(), height, TJPF_BGRX, TJFLAG_FASTDCT) != 0 &&
      tjGetErrorCode(handle) == TJERR_FATAL)
    Reset();
  return true;
}

}  // namespace pavorik
