#pragma once
// zlib streams over TStream: a compressor that writes one zlib stream (deflate, 15 window
// bits, memory level 8, default strategy) into a destination, and a decompressor that reads
// one out of a source.
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/streams.h"

namespace pavorik {

// How an item's content is held; the ordinals are the persisted ones.
enum class TCompressionLevel : std::uint8_t { clNone = 0, clFastest = 1, clDefault = 2, clMax = 3 };

// The zlib level behind each stored level: 1, the library's default (-1) and 9; clNone is
// never passed to zlib.
int ZlibLevel(TCompressionLevel level);

class EZlibError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class TCompressionStream : public TStream {
 public:
  TCompressionStream(TCompressionLevel level, TStream& dest);
  ~TCompressionStream() override;
  TCompressionStream(const TCompressionStream&) = delete;
  TCompressionStream& operator=(const TCompressionStream&) = delete;

  // Writes the end of the zlib stream into the destination; later calls do nothing.
  void Finish();

  std::int64_t Size() const override { return FTotalIn; }
  std::int64_t Position() const override { return FTotalIn; }
  void SetPosition(std::int64_t value) override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;

 private:
  void Deflate(int flush);
  struct State;
  std::unique_ptr<State> FState;
  TStream& FDest;
  std::vector<std::uint8_t> FOut;
  std::int64_t FTotalIn = 0;
  bool FFinished = false;
};

class TDecompressionStream : public TStream {
 public:
  // Reads the zlib stream from source's current position.
  explicit TDecompressionStream(TStream& source);
  ~TDecompressionStream() override;
  TDecompressionStream(const TDecompressionStream&) = delete;
  TDecompressionStream& operator=(const TDecompressionStream&) = delete;

  // Fails with EZlibError for data that is no zlib stream or fails its checksum; returns
  // fewer bytes than asked only at the end of the zlib stream.
  std::size_t Read(void* buffer, std::size_t count) override;
  // True once the zlib stream's end and its checksum have been read.

  std::int64_t Size() const override { return -1; }
  std::int64_t Position() const override { return FTotalOut; }
  void SetPosition(std::int64_t value) override;
  std::size_t Write(const void* buffer, std::size_t count) override;

 private:
  struct State;
  std::unique_ptr<State> FState;
  TStream& FSource;
  std::vector<std::uint8_t> FIn;
  std::int64_t FTotalOut = 0;
  bool FEnded = false;
};

}  // namespace pavorik
