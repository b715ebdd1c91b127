#pragma once
// Reads a JPEG frame's picture size from its header without decoding it.
#include <cstdint>
#include <optional>
#include <span>

namespace pavorik {

struct FrameSize {
  int width = 0;
  int height = 0;
  bool operator==(const FrameSize&) const = default;
};

class JpegHeaderReader {
 public:
  JpegHeaderReader();
  ~JpegHeaderReader();
  JpegHeaderReader(const JpegHeaderReader&) = delete;
  JpegHeaderReader& operator=(const JpegHeaderReader&) = delete;

  // Nothing when the bytes have no JPEG header that can be read.
  std::optional<FrameSize> Read(std::span<const std::uint8_t> jpeg);

 private:
  void* handle_;  // the platform reader's state, if it keeps any
};

}  // namespace pavorik
