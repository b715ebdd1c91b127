/*
 * Windows form of the test signer, built on CNG: it generates a P-256 key pair, exports its public
 * point as hex, and signs a SHA-256 digest of the manifest body. Key holds the algorithm provider
 * and key handles behind the opaque key_ pointer, which the destructor releases. CNG returns
 * signatures already as r || s, so no conversion is needed.
 */
#include <windows.h>

#include "test_signer.h"
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>

#include <cstring>
#include <stdexcept>

#include "update/ecdsa_verify.h"
#include "update/hex_text.h"
#include "update/sha256.h"

namespace pavorik::testing {

namespace {

void Check(NTSTATUS status, const char* what) {
  if (!BCRYPT_SUCCESS(status)) throw std::runtime_error(std::string("test signing failed: ") + what);
}

struct Key {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_KEY_HANDLE key = nullptr;
};

}  // namespace

TestSigner::TestSigner() {
  auto* made = new Key;
  key_ = made;
  Check(BCryptOpenAlgorithmProvider(&made->algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0), "ECDSA P-256");
  Check(BCryptGenerateKeyPair(made->algorithm, &made->key, 256, 0), "P-256 key");
  Check(BCryptFinalizeKeyPair(made->key, 0), "P-256 key");
  // A public blob is the BCRYPT_ECCKEY_BLOB header followed by X and Y; the -1 drops the 0x04
  // prefix byte, leaving room for the 64 coordinate bytes.
  unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + kP256PublicKeyBytes - 1];
  ULONG size = 0;
  Check(BCryptExportKey(made->key, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob, sizeof blob, &size, 0), "public key");
  // Any other size would mean a different layout, and the copy below would take the wrong bytes.
  if (size != sizeof blob) throw std::runtime_error("test signing failed: public key blob size");
  // The blob's header, then X and Y; the manifest's key is the point 0x04 || X || Y.
  unsigned char point[kP256PublicKeyBytes] = {0x04};
  std::memcpy(point + 1, blob + sizeof(BCRYPT_ECCKEY_BLOB), kP256PublicKeyBytes - 1);
  publicHex_ = HexFromBytes(point, sizeof point);
}

TestSigner::~TestSigner() {
  auto* key = static_cast<Key*>(key_);
  if (key->key) BCryptDestroyKey(key->key);
  if (key->algorithm) BCryptCloseAlgorithmProvider(key->algorithm, 0);
  delete key;
}

std::string TestSigner::Sign(const std::string& body) const {
  // BCryptSignHash takes a digest rather than the message, so the body is hashed here first.
  Sha256 hash;
  hash.Update(body.data(), body.size());
  std::string digest = hash.FinalDigest();
  // CNG writes r || s. The buffer is given its full size: Wine's size query answers 32.
  unsigned char rs[kP256SignatureBytes];
  ULONG size = 0;
  Check(BCryptSignHash(static_cast<Key*>(key_)->key, nullptr, reinterpret_cast<UCHAR*>(digest.data()),
                       static_cast<ULONG>(digest.size()), rs, sizeof rs, &size, 0),
        "ECDSA signature");
  // Exactly 64 bytes are required, so the signature hex always has the same length.
  if (size != sizeof rs) throw std::runtime_error("test signing failed: signature size");
  return body + "signature " + HexFromBytes(rs, sizeof rs) + "\n";
}

}  // namespace pavorik::testing
