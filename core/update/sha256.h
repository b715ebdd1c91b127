#pragma once
// SHA-256 through the system's cryptography: OpenSSL on Linux, CNG on Windows.
#include <string>
#include <string_view>

#include "update/hex_text.h"

namespace pavorik {

// SHA-256 of a byte stream, fed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(const void* data, std::size_t size);
  // The 32 bytes of the digest; the object is used up.
  std::string FinalDigest();
  // The digest as 64 lower-case hex digits; the object is used up.
  std::string FinalHex() {
    const std::string digest = FinalDigest();
    return HexFromBytes(digest.data(), digest.size());
  }

 private:
  void* state_;  // the platform's hash object
};

inline std::string Sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.FinalHex();
}

}  // namespace pavorik
