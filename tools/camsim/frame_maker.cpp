/*
 * Loads an optional folder of JPEG pictures and makes each camera frame from it or from the
 * rendered scene. LoadFrameFolder reads the folder once and either keeps the bytes (raw) or
 * decodes them. FrameMaker::Make then picks a picture by frame counter, renders and encodes it,
 * and lowers the quality until the JPEG fits kMaxFrameBytes. The folder is borrowed by pointer and
 * must outlive the maker, while cap_ and cap_for_ carry a lowered quality from one frame to the
 * next for the same settings.
 */
#include "camsim/frame_maker.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pavorik::camsim {
namespace {

// Pictures larger than this are refused rather than held decoded in memory.
constexpr long long kMaxPicturePixels = 4096LL * 4096LL;
constexpr long long kMaxFolderPixels = 400LL * 1000 * 1000;  // about 1.2 GB decoded

bool ReadFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end sets eofbit and failbit, which is expected; only badbit marks a failed read.
  return !in.bad();
}

bool IsJpegName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

std::optional<FrameFolder> LoadFrameFolder(const std::string& dir, bool raw, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = "frame folder \"" + dir + "\" is not a readable folder";
    return std::nullopt;
  }
  std::vector<fs::path> paths;
  // The first error ends the walk and is reported below, so a partly listed folder is refused.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && IsJpegName(it->path())) paths.push_back(it->path());
  }
  if (ec) {
    error = "cannot list frame folder \"" + dir + "\": " + ec.message();
    return std::nullopt;
  }
  if (paths.empty()) {
    error = "frame folder \"" + dir + "\" holds no .jpg or .jpeg file";
    return std::nullopt;
  }
  // Paths compare by name, so the files play in name order, a.jpg before b.jpg.
  std::sort(paths.begin(), paths.end());

  FrameFolder folder;
  folder.raw = raw;
  long long total_pixels = 0;
  std::string bytes;
  for (const fs::path& path : paths) {
    const std::string name = path.string();
    if (!ReadFile(path, bytes)) {
      error = "cannot read " + name;
      return std::nullopt;
    }
    int width = 0, height = 0;
    // Only the header is read here, and raw files are not decoded at all.
    if (!JpegSize(bytes, width, height)) {
      error = name + " is not a JPEG picture";
      return std::nullopt;
    }
    if (raw) {
      if (bytes.size() > kMaxFrameBytes) {
        error = name + " has " + std::to_string(bytes.size()) + " bytes; one datagram holds at most " +
                std::to_string(kMaxFrameBytes);
        return std::nullopt;
      }
      folder.files.push_back(bytes);
    } else {
      const long long pixels = static_cast<long long>(width) * height;
      // The running sum is checked before decoding, so the file that crosses either limit is
      // refused before its pixels are allocated.
      total_pixels += pixels;
      if (pixels > kMaxPicturePixels || total_pixels > kMaxFolderPixels) {
        error = name + ": the pictures are too large to hold decoded (use --raw-frames or fewer, smaller files)";
        return std::nullopt;
      }
      RgbImage picture;
      std::string why;
      if (!DecodeJpeg(bytes, picture, why)) {
        error = name + " cannot be decoded: " + why;
        return std::nullopt;
      }
      folder.pictures.push_back(std::move(picture));
    }
    folder.names.push_back(name);
  }
  return folder;
}

int TurboQuality(int camera_quality) {
  // 0 gives 100, the default 12 gives 82, 20 gives 70, 63 gives 6.
  return std::clamp(100 - camera_quality * 3 / 2, 1, 100);
}

std::string_view FrameMaker::Make(const PictureSettings& settings, const FrameInfo& info) {
  const RgbImage* source = nullptr;
  if (folder_ && folder_->Count() > 0) {
    // The counter chooses the picture: counter 7 with 3 pictures gives index 1.
    const std::size_t index = static_cast<std::size_t>(info.counter % folder_->Count());
    if (folder_->raw) {
      last_quality_ = 0;
      error_.clear();
      // Raw bytes skip rendering, encoding and the quality cap, and LastQuality then reads 0.
      return folder_->files[index];
    }
    source = &folder_->pictures[index];
  }
  renderer_.Render(settings, info, source, picture_);

  // Any changed setting resets the cap to 100, so the asked quality is tried again.
  if (cap_for_ != settings) {
    cap_for_ = settings;
    cap_ = 100;
  }
  int quality = std::min(TurboQuality(settings.quality), cap_);
  std::string_view jpeg = encoder_.Encode(picture_, quality, settings.grayscale);
  bool lowered = false;
  // Real boards fail in their own ways on a frame that does not fit; this one lowers
  // the quality until it fits, so the viewer never meets an oversize datagram.
  while (!jpeg.empty() && jpeg.size() > kMaxFrameBytes && quality > 1) {
    // Each step drops a fifth of the quality, at least 4: 82 becomes 66, then 53, then 43, and it
    // never goes below 1.
    quality = std::max(1, quality - std::max(4, quality / 5));
    jpeg = encoder_.Encode(picture_, quality, settings.grayscale);
    lowered = true;
  }
  if (jpeg.empty()) {
    error_ = encoder_.Error();
    return {};
  }
  if (jpeg.size() > kMaxFrameBytes) {
    error_ = "frame does not fit in one datagram even at the lowest quality";
    return {};
  }
  // Only an encode lowered in this call sets the cap, and later frames with the same settings
  // start from it.
  if (lowered) cap_ = quality;
  // This also counts frames made at a cap left by an earlier frame, not only those lowered in this
  // call.
  if (quality < TurboQuality(settings.quality)) ++lowered_;
  last_quality_ = quality;
  error_.clear();
  return jpeg;
}

}  // namespace pavorik::camsim
