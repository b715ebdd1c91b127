#pragma once
// JPEG encoding and decoding: libjpeg-turbo's TurboJPEG interface on Linux, the Windows
// Imaging Component on Windows; the encoder's buffer is kept from frame to frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pavorik::camsim {

// Packed 8-bit RGB, rows without padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  void Resize(int w, int h) {
    width = w;
    height = h;
    pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  }
  std::uint8_t* Pixel(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
  const std::uint8_t* Pixel(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

class JpegEncoder {
 public:
  JpegEncoder();
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // Encodes at libjpeg quality 1 to 100; gray gives a one-channel JPEG. The bytes stay
  // valid until the next call. Empty with Error() set on failure.
  std::string_view Encode(const RgbImage& image, int quality, bool gray);
  const std::string& Error() const { return error_; }

 private:
#ifdef _WIN32
  std::string output_;
#else
  void* handle_ = nullptr;
  unsigned char* buffer_ = nullptr;
  unsigned long capacity_ = 0;
#endif
  std::string error_;
};

// Decodes a JPEG into RGB; false with the decoder's message when the bytes are none.
bool DecodeJpeg(std::string_view jpeg, RgbImage& out, std::string& error);
// Reads only the header: the picture's size.
bool JpegSize(std::string_view jpeg, int& width, int& height);

}  // namespace pavorik::camsim
