/*
 * Wraps zlib's deflate and inflate as TStream objects. Each Write is pushed through Deflate into a
 * fixed output buffer and on to the destination, and Finish writes the stream's end. A
 * decompression stream refills its input buffer from the source and inflates straight into the
 * caller's buffer. Positions are only byte counts, so neither stream can seek, and each one
 * refuses the direction it does not serve.
 */
#include "storage/zstreams.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

namespace pavorik {

namespace {

constexpr std::size_t kZBuffer = 64 * 1024;

std::string ZMessage(const char* what, int rc, const z_stream& z) {
  std::string text = what;
  text += " (";
  // zlib's own message is used when it set one; otherwise zError gives the generic text of the
  // return code.
  text += z.msg != nullptr ? z.msg : zError(rc);
  text += ")";
  return text;
}

}  // namespace

int ZlibLevel(TCompressionLevel level) {
  switch (level) {
    case TCompressionLevel::clFastest: return 1;
    case TCompressionLevel::clMax: return 9;
    case TCompressionLevel::clDefault: return Z_DEFAULT_COMPRESSION;
    case TCompressionLevel::clNone: break;
  }
  // clNone, and any value outside the enum, maps to Z_NO_COMPRESSION (0).
  return Z_NO_COMPRESSION;
}

struct TCompressionStream::State {
  z_stream z{};
};

TCompressionStream::TCompressionStream(TCompressionLevel level, TStream& dest)
    : FState(std::make_unique<State>()), FDest(dest), FOut(kZBuffer) {
  // Window bits 15 select the zlib wrapper with its header and Adler-32 checksum, which is also
  // the format inflateInit2 with 15 expects.
  const int rc = deflateInit2(&FState->z, ZlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) throw EZlibError(ZMessage("Cannot start zlib compression", rc, FState->z));
}

TCompressionStream::~TCompressionStream() { deflateEnd(&FState->z); }

void TCompressionStream::Deflate(int flush) {
  z_stream& z = FState->z;
  for (;;) {
    z.next_out = FOut.data();
    z.avail_out = static_cast<uInt>(FOut.size());
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) throw EZlibError(ZMessage("zlib compression failed", rc, z));
    FDest.WriteBuffer(FOut.data(), FOut.size() - z.avail_out);
    // Without Z_FINISH, room left in the buffer means deflate has nothing more to give for this
    // input, while a full buffer loops again in case output is still pending. With Z_FINISH, the
    // loop runs until the stream end is written.
    if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) return;
  }
}

std::size_t TCompressionStream::Write(const void* buffer, std::size_t count) {
  if (FFinished) throw EZlibError("zlib compression already finished");
  z_stream& z = FState->z;
  const auto* bytes = static_cast<const Bytef*>(buffer);
  std::size_t left = count;
  while (left > 0) {
    // Input goes in slices of at most 1 MiB because avail_in is a uInt; writing 3.5 MiB makes four
    // Deflate calls.
    const std::size_t n = std::min<std::size_t>(left, kStreamCopyChunk);
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(n);
    Deflate(Z_NO_FLUSH);
    bytes += n;
    left -= n;
  }
  FTotalIn += static_cast<std::int64_t>(count);
  return count;
}

void TCompressionStream::Finish() {
  if (FFinished) return;
  FFinished = true;
  FState->z.next_in = nullptr;
  FState->z.avail_in = 0;
  Deflate(Z_FINISH);
}

void TCompressionStream::SetPosition(std::int64_t value) {
  // Setting the position to where it already is does nothing, so only an actual move fails.
  if (value != FTotalIn) throw EZlibError("Invalid stream operation: a compression stream cannot seek");
}

std::size_t TCompressionStream::Read(void*, std::size_t) {
  throw EZlibError("Invalid stream operation: a compression stream cannot be read");
}

struct TDecompressionStream::State {
  z_stream z{};
};

TDecompressionStream::TDecompressionStream(TStream& source)
    : FState(std::make_unique<State>()), FSource(source), FIn(kZBuffer) {
  const int rc = inflateInit2(&FState->z, 15);
  if (rc != Z_OK) throw EZlibError(ZMessage("Cannot start zlib decompression", rc, FState->z));
}

TDecompressionStream::~TDecompressionStream() { inflateEnd(&FState->z); }

std::size_t TDecompressionStream::Read(void* buffer, std::size_t count) {
  z_stream& z = FState->z;
  auto* out = static_cast<Bytef*>(buffer);
  std::size_t done = 0;
  while (done < count && !FEnded) {
    if (z.avail_in == 0) {
      // The source is read up to a whole buffer ahead, so after the end its position may lie past
      // the zlib data.
      const std::size_t got = FSource.Read(FIn.data(), FIn.size());
      if (got == 0) throw EZlibError("zlib data is cut short");
      z.next_in = FIn.data();
      z.avail_in = static_cast<uInt>(got);
    }
    const std::size_t want = std::min<std::size_t>(count - done, std::numeric_limits<uInt>::max());
    z.next_out = out + done;
    z.avail_out = static_cast<uInt>(want);
    const int rc = inflate(&z, Z_NO_FLUSH);
    // want minus the room inflate left unused is the number of bytes it produced in this pass.
    done += want - z.avail_out;
    if (rc == Z_STREAM_END) {
      FEnded = true;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      throw EZlibError(ZMessage("zlib data error", rc, z));
    }
  }
  FTotalOut += static_cast<std::int64_t>(done);
  return done;
}

void TDecompressionStream::SetPosition(std::int64_t value) {
  if (value != FTotalOut) throw EZlibError("Invalid stream operation: a decompression stream cannot seek");
}

std::size_t TDecompressionStream::Write(const void*, std::size_t) {
  throw EZlibError("Invalid stream operation: a decompression stream cannot be written");
}

}  // namespace pavorik
