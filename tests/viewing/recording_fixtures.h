#pragma once
// What the recording tests feed and where they write: real JPEG frames, a sink in
// memory that runs out of room on cue, and a folder of their own.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camsim/jpeg.h"
#include "temp_folder.h"
#include "viewing/recording_sink.h"

namespace pavorik::testing {

// Frames of one size, each a different shade, as a camera sends them.
inline std::vector<std::string> MakeFrames(int width, int height, int count) {
  camsim::JpegEncoder encoder;
  camsim::RgbImage image;
  image.Resize(width, height);
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) {
    for (std::size_t p = 0; p < image.pixels.size(); ++p) image.pixels[p] = static_cast<std::uint8_t>(p * 7 + i * 13);
    frames.emplace_back(encoder.Encode(image, 80, false));
  }
  return frames;
}

inline std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A disk in memory holding at most capacity bytes: a write beyond fails with ENOSPC
// after storing what fits, as a full disk does.
class MemorySink : public RecordingSink {
 public:
  explicit MemorySink(std::vector<std::uint8_t>& file, std::size_t capacity = SIZE_MAX)
      : file_(file), capacity_(capacity) {}

  bool Append(std::span<const std::uint8_t> bytes, SinkError& error) override {
    const std::size_t room = capacity_ - std::min(capacity_, file_.size());
    file_.insert(file_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
    if (bytes.size() > room) {
      error = {ENOSPC, "No space left on device"};
      return false;
    }
    size_ += bytes.size();
    return true;
  }
  bool Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes, SinkError& error) override {
    if (offset + bytes.size() > file_.size()) {
      error = {EINVAL, "rewrite beyond the end"};
      return false;
    }
    std::copy(bytes.begin(), bytes.end(), file_.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  std::uint64_t Size() const override { return size_; }
  bool Truncate(std::uint64_t size, SinkError&) override {
    file_.resize(size);
    size_ = size;
    return true;
  }
  bool Close(SinkError&) override { return true; }

 private:
  std::vector<std::uint8_t>& file_;
  std::size_t capacity_;
  std::uint64_t size_ = 0;
};

// Writes bytes as a file in folder; its path.
inline std::string SaveFile(const TempFolder& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = folder / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace pavorik::testing
