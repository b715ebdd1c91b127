/*
 * Supplies benchmark input: simulated frames, JPEG frames read from a folder, and an adapter
 * source that lists only loopback.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "camsim/frame_maker.h"

namespace pavorik::bench {

std::vector<std::string> MakeFrames(int resolution, int count) {
  camsim::FrameMaker maker;
  camsim::PictureSettings settings;
  settings.resolution = resolution;
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) {
    // Frames differ only by their number, i; address and time text are the same in each.
    const camsim::FrameInfo info{"127.0.0.1", static_cast<std::uint64_t>(i), "12:00:00"};
    frames.emplace_back(maker.Make(settings, info));
  }
  return frames;
}

// A directory error ends the listing but keeps the files found before it; the "no JPEG" text is
// set only when nothing else was reported, and extensions are compared in lower case, so ".JPG"
// counts.
std::vector<std::string> ReadFrameFolder(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::vector<fs::path> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".jpg" || ext == ".jpeg") names.push_back(entry.path());
  }
  if (ec) error = dir + ": " + ec.message();
  // Sorting the paths gives the name order.
  std::sort(names.begin(), names.end());
  std::vector<std::string> frames;
  for (const auto& name : names) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (bytes.str().size() > camsim::kMaxFrameBytes) continue;  // would not fit a datagram
    frames.push_back(bytes.str());
  }
  if (frames.empty() && error.empty()) error = dir + ": no JPEG file that fits a datagram";
  return frames;
}

std::shared_ptr<AdapterSource> LoopbackAdapters(const std::string& address) {
  AdapterInfo lo;
  lo.Name = lo.Description = "lo";
  lo.IpAddress = address;
  lo.IpMask = "255.0.0.0";
  lo.Gateway = "127.0.0.254";
  return std::make_shared<FixedAdapterSource>(AdapterList{0, {lo}});
}

}  // namespace pavorik::bench
