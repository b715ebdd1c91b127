#pragma once
// Small helpers shared by the fuzz targets: a check that stops the run, and a reader
// that cuts the fuzzer's bytes into the pieces a target needs.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pavorik::fuzz {

// A scratch folder of this run (in memory where the system offers it), removed when the
// fuzzer exits.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    path_ = base / ("pavorik-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A broken promise is a crash the fuzzer keeps as an input.
inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return rest_.empty(); }
  std::size_t Left() const { return rest_.size(); }

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // A piece of a length given by the next two bytes (little endian), cut to what is left.
  std::string Piece() {
    std::size_t n = Byte();
    n |= static_cast<std::size_t>(Byte()) << 8;
    return Take(n);
  }
  // A short piece: its length is the next byte.
  std::string ShortPiece() { return Take(Byte()); }
  std::string Take(std::size_t n) {
    n = n < rest_.size() ? n : rest_.size();
    std::string out(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return out;
  }
  std::string Rest() { return Take(rest_.size()); }

 private:
  std::string_view rest_;
};

}  // namespace pavorik::fuzz
