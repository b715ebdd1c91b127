// Linux: every test frame from TurboJPEG.
#include <turbojpeg.h>

#include <vector>

#include "test_frames.h"

namespace pavorik::testing {
namespace {

// Rows are packed (pitch 0). tjCompress2 allocates the output because out starts null, and it is
// copied into the string before tjFree releases it.
std::string Compress(const std::vector<unsigned char>& pixels, int width, int height, int format, int subsampling,
                     int quality, int flags) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, pixels.data(), width, 0, height, format, &out, &size, subsampling, quality, flags);
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

// Values wrap modulo 256 through the casts: at x = 300 with shift 0, red is 44. Green follows y +
// shift and blue x + y.
std::vector<unsigned char> Gradient(int width, int height, int shift) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(x + shift);
      p[1] = static_cast<unsigned char>(y + shift);
      p[2] = static_cast<unsigned char>(x + y);
    }
  }
  return pixels;
}

}  // namespace

std::string MakeJpeg(int width, int height, int quality, int shift) {
  return Compress(Gradient(width, height, shift), width, height, TJPF_RGB, TJSAMP_420, quality, 0);
}

std::string ProgressiveJpeg(int width, int height, int shift) {
  return Compress(Gradient(width, height, shift), width, height, TJPF_RGB, TJSAMP_420, 80, TJFLAG_PROGRESSIVE);
}

std::string StripedProgressiveJpeg(int width, int height) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<unsigned char>((i % width) / 64 % 2 * 9 + 120);
  return Compress(pixels, width, height, TJPF_GRAY, TJSAMP_GRAY, 80, TJFLAG_PROGRESSIVE);
}

std::string GreyProgressiveJpeg(int width, int height) {
  // Every pixel is 128 in all three channels, a flat grey.
  const std::vector<unsigned char> grey(static_cast<std::size_t>(width) * height * 3, 128);
  return Compress(grey, width, height, TJPF_RGB, TJSAMP_420, 80, TJFLAG_PROGRESSIVE);
}

std::string CmykJpeg(int width, int height, bool ycck) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  // i * 7 wraps modulo 256, giving varied CMYK values.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  std::string jpeg = Compress(pixels, width, height, TJPF_CMYK, TJSAMP_420, 80, 0);
  // Byte 11 after "Adobe" is the Adobe marker's transform byte (5 name bytes plus three two-byte
  // fields). Setting it to 0 marks the data as plain CMYK instead of YCCK.
  if (!ycck) jpeg[jpeg.find("Adobe") + 11] = '\0';
  return jpeg;
}

std::optional<std::pair<int, int>> DecodedSize(std::string_view jpeg) {
  tjhandle handle = tjInitDecompress();
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // Reads the header for the size, then decodes the whole picture into RGB. The result counts as a
  // success only when both steps return 0.
  bool ok = tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling, &colorspace) == 0;
  if (ok) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    ok = tjDecompress2(handle, data, jpeg.size(), pixels.data(), width, 0, height, TJPF_RGB, 0) == 0;
  }
  // The handle is destroyed on success and failure alike.
  tjDestroy(handle);
  if (!ok) return std::nullopt;
  return std::pair{width, height};
}

}  // namespace pavorik::testing
