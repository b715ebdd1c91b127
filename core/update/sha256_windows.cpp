/*
 * Computes SHA-256 through Windows CNG, keeping the provider, the hash object and a failure flag
 * together in a HashState behind state_. After any failure Update stops feeding data and
 * FinalDigest returns an empty string.
 */
#include <windows.h>

#include "update/sha256.h"
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>

namespace pavorik {

namespace {

constexpr std::size_t kDigestBytes = 32;

struct HashState {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool failed = false;  // a digest of nothing but a failure must never match a real one
};

}  // namespace

Sha256::Sha256() : state_(new HashState) {
  auto* state = static_cast<HashState*>(state_);
  // The flag is set if either opening the provider or creating the hash fails; when opening fails,
  // the hash is never created.
  state->failed =
      !BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !BCRYPT_SUCCESS(BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
  auto* state = static_cast<HashState*>(state_);
  // Both handles are checked, since the constructor may have failed before creating either one.
  if (state->hash) BCryptDestroyHash(state->hash);
  if (state->algorithm) BCryptCloseAlgorithmProvider(state->algorithm, 0);
  delete state;
}

void Sha256::Update(const void* data, std::size_t size) {
  auto* state = static_cast<HashState*>(state_);
  auto* bytes = static_cast<UCHAR*>(const_cast<void*>(data));  // CNG does not write to it
  while (!state->failed && size > 0) {
    // Pieces are capped at 2^30 bytes because BCryptHashData takes a 32-bit ULONG length while
    // size is a size_t.
    const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    state->failed = !BCRYPT_SUCCESS(BCryptHashData(state->hash, bytes, piece, 0));
    bytes += piece;
    size -= piece;
  }
}

std::string Sha256::FinalDigest() {
  auto* state = static_cast<HashState*>(state_);
  std::string digest(kDigestBytes, '\0');
  if (state->failed ||
      !BCRYPT_SUCCESS(BCryptFinishHash(state->hash, reinterpret_cast<UCHAR*>(digest.data()), kDigestBytes, 0)))
    return {};
  return digest;
}

}  // namespace pavorik
