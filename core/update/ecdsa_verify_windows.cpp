#include <windows.h>

#include "update/ecdsa_verify.h"
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>

#include <cstring>
#include <string>

#include "update/sha256.h"

namespace pavorik {

namespace {

constexpr std::size_t kCoordinateBytes = 32;

}  // namespace

bool VerifyEcdsaP256Sha256(std::string_view message, std::string_view signature, std::string_view publicKey) {
  if (signature.size() != kP256SignatureBytes || publicKey.size() != kP256PublicKeyBytes || publicKey[0] != 0x04)
    return false;
  // CNG's public key blob: a header, then X and Y without the point's leading 0x04.
  std::string blob(sizeof(BCRYPT_ECCKEY_BLOB), '\0');
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateBytes};
  std::memcpy(blob.data(), &header, sizeof header);
  blob.append(publicKey.substr(1));

  Sha256 hash;
  hash.Update(message.data(), message.size());
  std::string digest = hash.FinalDigest();
  if (digest.empty()) return false;

  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return false;
  BCRYPT_KEY_HANDLE key = nullptr;
  bool verified = false;
  // CNG checks that the point lies on the curve here.
  if (BCRYPT_SUCCESS(BCryptImportKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key,
                                         reinterpret_cast<UCHAR*>(blob.data()), static_cast<ULONG>(blob.size()), 0))) {
    std::string rs(signature);
    verified = BCryptVerifySignature(key, nullptr, reinterpret_cast<UCHAR*>(digest.data()),
                                     static_cast<ULONG>(digest.size()), reinterpret_cast<UCHAR*>(rs.data()),
                                     static_cast<ULONG>(rs.size()), 0) == 0;  // STATUS_SUCCESS only
    BCryptDestroyKey(key);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return verified;
}

}  // namespace pavorik
