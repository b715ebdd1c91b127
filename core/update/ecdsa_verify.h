#pragma once
// ECDSA on the curve P-256 over SHA-256, checked with the system's cryptography (OpenSSL
// on Linux, CNG on Windows), so that both verify the same signed bytes. The encodings are
// the ones CNG uses natively: the public key is the 65-byte uncompressed point
// (0x04 || X || Y), the signature the 64 bytes r || s, each number big-endian.
#include <string_view>

namespace pavorik {

inline constexpr std::size_t kP256PublicKeyBytes = 65;
inline constexpr std::size_t kP256SignatureBytes = 64;

// True only when signature signs message under publicKey; false also for a key or a
// signature of the wrong size or shape.
bool VerifyEcdsaP256Sha256(std::string_view message, std::string_view signature, std::string_view publicKey);

}  // namespace pavorik
