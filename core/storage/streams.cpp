/*
 * Implements the shared stream helpers and two streams. TStream's checked reads and writes and its
 * chunked copy sit on the virtual Read and Write. TMemoryStream serves those from a byte vector it
 * owns, and TFileStream from a C FILE handle. Once a file stream is closed its handle is null, so
 * Size, Position, Read and Write then give 0 and SetPosition fails.
 */
#include "storage/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <share.h>

#include "platform/wide_text.h"
#endif

namespace pavorik {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  // A zero count skips the virtual call, so an empty read or write never fails, even on a closed
  // file.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Count 0 means the whole source, and the source is rewound first, so a source already read to
  // its end is still copied in full.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EReadError("Stream read error");
  // The buffer is only as large as needed: copying 10 bytes allocates 10, while copying 3 MiB
  // allocates 1 MiB and loops three times.
  std::vector<std::uint8_t> chunk(
      static_cast<std::size_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(kStreamCopyChunk))));
  std::int64_t left = count;
  while (left > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
    // ReadBuffer throws on a short read, so a source that ends early stops the copy after the
    // chunks already written.
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

void TMemoryStream::SetPosition(std::int64_t value) {
  if (value < 0) throw EStreamError("Stream position out of range");
  FPosition = value;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  const auto size = static_cast<std::int64_t>(FData.size());
  if (FPosition >= size || count == 0) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - FPosition, static_cast<std::int64_t>(count)));
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += static_cast<std::int64_t>(n);
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // end may lie past the current size. resize zero-fills the new bytes, so writing 2 bytes at
  // position 10 of an empty stream gives size 12 with bytes 0 to 9 zero.
  const auto end = static_cast<std::size_t>(FPosition) + count;
  if (end > FData.size()) {
    // Grow geometrically so that a stream written chunk by chunk stays linear.
    if (end > FData.capacity()) FData.reserve(std::max(end, FData.capacity() * 2));
    FData.resize(end);
  }
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = static_cast<std::int64_t>(end);
  return count;
}

void TMemoryStream::SetSize(std::int64_t value) {
  if (value < 0) throw EStreamError("Stream size out of range");
  FData.resize(static_cast<std::size_t>(value));
  if (FPosition > value) FPosition = value;
}

void TMemoryStream::Clear() {
  // Swapping with an empty vector also releases the memory, which clear() alone would keep as
  // capacity.
  std::vector<std::uint8_t>().swap(FData);
  FPosition = 0;
}

void TMemoryStream::Swap(TMemoryStream& other) noexcept {
  FData.swap(other.FData);
  std::swap(FPosition, other.FPosition);
}

namespace {

int Seek(std::FILE* f, std::int64_t offset, int origin) {
#ifdef _WIN32
  return _fseeki64(f, offset, origin);
#else
  return fseeko(f, static_cast<off_t>(offset), origin);
#endif
}

std::int64_t Tell(std::FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return static_cast<std::int64_t>(ftello(f));
#endif
}

}  // namespace

TFileStream::TFileStream(const std::string& FileName, Mode mode) : FFileName(FileName) {
  // The name goes to the system whole: a zero byte inside would cut it short silently.
  if (FileName.find('\0') != std::string::npos) {
    throw EFOpenError("Cannot open file \"" + FileName + "\". Invalid file name");
  }
#ifdef _WIN32
  // Deny nothing, so other programs may go on reading and writing the file. The name is
  // UTF-8; the wide call keeps letters outside the ANSI code page.
  FHandle = _wfsopen(WideFromUtf8(FileName).c_str(), mode == Mode::OpenRead ? L"rb" : L"w+b", _SH_DENYNO);
#else
  FHandle = std::fopen(FileName.c_str(), mode == Mode::OpenRead ? "rb" : "w+b");
#endif
  if (FHandle == nullptr) {
    // errno is read right after the failed open, before the string building below could change it.
    const std::string reason = std::strerror(errno);
    if (mode == Mode::OpenRead) throw EFOpenError("Cannot open file \"" + FileName + "\". " + reason);
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (FHandle != nullptr) std::fclose(FHandle);
}

void TFileStream::Close() {
  if (FHandle == nullptr) return;
  const int rc = std::fclose(FHandle);
  // The handle is cleared before any throw, so the destructor never closes it a second time.
  FHandle = nullptr;
  if (rc != 0) throw EWriteError("Cannot write file \"" + FFileName + "\". " + std::strerror(errno));
}

std::int64_t TFileStream::Size() const {
  if (FHandle == nullptr) return 0;
  // Size seeks to the end and back, so it moves the file position for a moment even though the
  // method is const.
  const std::int64_t here = Tell(FHandle);
  Seek(FHandle, 0, SEEK_END);
  const std::int64_t end = Tell(FHandle);
  Seek(FHandle, here, SEEK_SET);
  return end;
}

std::int64_t TFileStream::Position() const { return FHandle == nullptr ? 0 : Tell(FHandle); }

void TFileStream::SetPosition(std::int64_t value) {
  if (FHandle == nullptr || value < 0 || Seek(FHandle, value, SEEK_SET) != 0) {
    throw EStreamError("Cannot seek in file \"" + FFileName + "\"");
  }
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (FHandle == nullptr || count == 0) return 0;
  const std::size_t n = std::fread(buffer, 1, count, FHandle);
  // A short count without the error flag means end of file and is returned as it is; only a real
  // error throws.
  if (n < count && std::ferror(FHandle)) {
    throw EReadError("Cannot read file \"" + FFileName + "\". " + std::strerror(errno));
  }
  return n;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  if (FHandle == nullptr || count == 0) return 0;
  return std::fwrite(buffer, 1, count, FHandle);
}

}  // namespace pavorik
