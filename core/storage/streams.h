#pragma once
// Byte streams with a position, as the resource store reads and writes them:
// an in-memory stream that an item owns and hands out, and a file stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pavorik {

// Largest block any copy between streams moves at once.
inline constexpr std::size_t kStreamCopyChunk = 1024 * 1024;

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class TStream {
 public:
  virtual ~TStream() = default;

  virtual std::int64_t Size() const = 0;
  virtual std::int64_t Position() const = 0;
  virtual void SetPosition(std::int64_t value) = 0;
  // Reads up to count bytes at the position; returns how many were read (0 at the end).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes count bytes at the position; returns how many were written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;

  // As Read and Write, but fail with EReadError / EWriteError when short.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);

  // Copies count bytes from source's current position into this stream, in chunks of
  // at most kStreamCopyChunk; count 0 copies the whole of source from position 0.
  // Returns the bytes copied; fails with EReadError when source ends early.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

class TMemoryStream : public TStream {
 public:
  std::int64_t Size() const override { return static_cast<std::int64_t>(FData.size()); }
  std::int64_t Position() const override { return FPosition; }
  void SetPosition(std::int64_t value) override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;

  // Grows with zero bytes or cuts; the position stays unless it lies beyond the end.
  void SetSize(std::int64_t value);
  void Clear();
  void Swap(TMemoryStream& other) noexcept;

  const std::uint8_t* Memory() const { return FData.data(); }
  std::span<const std::uint8_t> Bytes() const { return FData; }

 private:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};

class TFileStream : public TStream {
 public:
  enum class Mode {
    OpenRead,  // existing file, read only; other programs may read and write it meanwhile
    Create,    // new file or an existing one cut to 0, read and write
  };
  // Fails with EFOpenError or EFCreateError naming the file and the system's reason.
  TFileStream(const std::string& FileName, Mode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Size() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t value) override;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;

  // Flushes and closes; fails with EWriteError when buffered bytes cannot be written.
  void Close();
  const std::string& FileName() const { return FFileName; }

 private:
  std::FILE* FHandle = nullptr;
  std::string FFileName;
};

}  // namespace pavorik
