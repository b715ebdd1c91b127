#pragma once
// Where a recording's bytes go: appended at the end, with earlier bytes rewritten in
// place (sizes and the duration, filled in as they become known). The file sink is the
// real one; tests use sinks that fail on cue.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace pavorik {

struct SinkError {
  int code = 0;      // the C library's error number (errno), 0 when none
  std::string text;  // what went wrong, for the user
};

class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  // Appends all of bytes, or fails (having written perhaps part of them).
  virtual bool Append(std::span<const std::uint8_t> bytes, SinkError& error) = 0;
  // Rewrites bytes already written at offset.
  virtual bool Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes, SinkError& error) = 0;
  // Bytes appended so far.
  virtual std::uint64_t Size() const = 0;
  // Cuts the end off at size (the remains of a write that failed half-way).
  virtual bool Truncate(std::uint64_t size, SinkError& error) = 0;
  // Ends writing; later calls fail.
  virtual bool Close(SinkError& error) = 0;
};

// Creates a new file (never replaces one) for a sink; fails with the reason.
std::unique_ptr<RecordingSink> CreateFileSink(const std::string& path, SinkError& error);

}  // namespace pavorik
