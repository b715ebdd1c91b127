#pragma once
// JPEG frames no camera sends, built with TurboJPEG: four-colour pictures, progressive
// pictures with hundreds of scans, and headers that claim a size the data lacks.
#include <turbojpeg.h>

#include <string>
#include <vector>

namespace pavorik::testing {

inline std::string Compress(const std::vector<unsigned char>& pixels, int width, int height, int format,
                            int subsampling, int flags) {
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(handle, pixels.data(), width, 0, height, format, &out, &size, subsampling, 80, flags);
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

// A four-colour JPEG: YCCK as TurboJPEG writes it from CMYK pixels, or plain CMYK with
// the Adobe marker's transform set to none.
inline std::string CmykJpeg(int width, int height, bool ycck) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  std::string jpeg = Compress(pixels, width, height, TJPF_CMYK, TJSAMP_420, 0);
  if (!ycck) jpeg[jpeg.find("Adobe") + 11] = '\0';
  return jpeg;
}

// A progressive JPEG of one grey with its last scan repeated until it has scans scans:
// each repeat is a few bytes, yet a full pass over the picture's blocks to decode.
inline std::string ManyScanJpeg(int width, int height, int scans) {
  const std::vector<unsigned char> grey(static_cast<std::size_t>(width) * height * 3, 128);
  const std::string jpeg = Compress(grey, width, height, TJPF_RGB, TJSAMP_420, TJFLAG_PROGRESSIVE);
  const std::string sos("\xFF\xDA", 2);
  int have = 0;
  for (auto at = jpeg.find(sos); at != std::string::npos; at = jpeg.find(sos, at + 1)) ++have;
  const std::size_t last = jpeg.rfind(sos);
  const std::string lastScan = jpeg.substr(last, jpeg.size() - 2 - last);
  std::string out = jpeg.substr(0, jpeg.size() - 2);
  for (; have < scans; ++have) out += lastScan;
  return out + "\xFF\xD9";
}

// The JPEG with its baseline frame header claiming width x height.
inline std::string ClaimingSize(std::string jpeg, int width, int height) {
  const std::size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

}  // namespace pavorik::testing
