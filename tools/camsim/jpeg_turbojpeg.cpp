/*
 * Implements the JPEG functions with TurboJPEG. Each JpegEncoder owns one compressor handle and
 * one output buffer that only grows, while decoding and size reading open and destroy a
 * decompressor on every call.
 */
#include "camsim/jpeg.h"

#include <turbojpeg.h>

namespace pavorik::camsim {

// A failed init leaves handle_ null, and Encode then reports it instead of compressing.
JpegEncoder::JpegEncoder() : handle_(tjInitCompress()) {}

JpegEncoder::~JpegEncoder() {
  if (buffer_) tjFree(buffer_);
  if (handle_) tjDestroy(handle_);
}

std::string_view JpegEncoder::Encode(const RgbImage& image, int quality, bool gray) {
  if (!handle_) {
    error_ = "cannot start the JPEG encoder";
    return {};
  }
  const int subsampling = gray ? TJSAMP_GRAY : TJSAMP_420;
  // The worst case for the largest frame size; grown only, so it is allocated once.
  const unsigned long need = tjBufSize(image.width, image.height, TJSAMP_444);
  if (need > capacity_) {
    if (buffer_) tjFree(buffer_);
    buffer_ = tjAlloc(static_cast<int>(need));
    capacity_ = buffer_ ? need : 0;
    if (!buffer_) {
      error_ = "out of memory for the JPEG buffer";
      return {};
    }
  }
  unsigned long size = capacity_;
  // NOREALLOC makes the library write into buffer_ as sized instead of replacing it, so size goes
  // in as the capacity and comes back as the JPEG length.
  if (tjCompress2(handle_, image.pixels.data(), image.width, 0, image.height, TJPF_RGB, &buffer_, &size, subsampling,
                  quality, TJFLAG_NOREALLOC | TJFLAG_FASTDCT) != 0) {
    error_ = tjGetErrorStr2(handle_);
    return {};
  }
  error_.clear();
  // The view points into buffer_, which the next Encode may free when a larger picture needs more
  // room.
  return {reinterpret_cast<const char*>(buffer_), size};
}

bool DecodeJpeg(std::string_view jpeg, RgbImage& out, std::string& error) {
  tjhandle handle = tjInitDecompress();
  if (!handle) {
    error = "cannot start the JPEG decoder";
    return false;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  bool ok = tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling, &colorspace) == 0;
  if (ok) {
    // Resizing first lets the decoder write straight into the picture, and pitch 0 means width*3,
    // the unpadded rows RgbImage keeps.
    out.Resize(width, height);
    // A warning (damaged data after a sound header) still leaves a picture.
    ok = tjDecompress2(handle, data, jpeg.size(), out.pixels.data(), width, 0, height, TJPF_RGB, 0) == 0 ||
         tjGetErrorCode(handle) == TJERR_WARNING;
  }
  if (!ok) error = tjGetErrorStr2(handle);
  tjDestroy(handle);
  return ok;
}

bool JpegSize(std::string_view jpeg, int& width, int& height) {
  tjhandle handle = tjInitDecompress();
  if (!handle) return false;
  int subsampling = 0, colorspace = 0;
  // Only the header is parsed and no pixels are decoded, so checking a whole folder stays cheap.
  const bool ok = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), &width,
                                      &height, &subsampling, &colorspace) == 0;
  tjDestroy(handle);
  return ok;
}

}  // namespace pavorik::camsim
