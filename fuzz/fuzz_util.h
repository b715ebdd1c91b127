#pragma once
// Small helpers shared by the fuzz targets: a check that stops the run, and a reader
// that cuts the fuzzer's bytes into the pieces a target needs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pavorik::fuzz {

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
