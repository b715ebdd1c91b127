/*
 * Signs manifest text with a fresh ECDSA P-256 key through OpenSSL's EVP interface and exports the
 * public key as the hex of its uncompressed point. Sign hashes the body with SHA-256, then
 * converts OpenSSL's DER signature into the fixed r || s form appended as a signature line.
 */
#include "test_signer.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "update/ecdsa_verify.h"
#include "update/hex_text.h"

namespace pavorik::testing {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test signing failed: ") + what);
}

}  // namespace

TestSigner::TestSigner() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  Check(key != nullptr, "P-256 key");
  key_ = key;
  unsigned char point[kP256PublicKeyBytes];
  std::size_t size = 0;
  // Requires the uncompressed form: exactly kP256PublicKeyBytes bytes starting with 0x04.
  Check(EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &size) == 1 &&
            size == sizeof point && point[0] == 0x04,
        "uncompressed public point");
  publicHex_ = HexFromBytes(point, size);
}

TestSigner::~TestSigner() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::string TestSigner::Sign(const std::string& body) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // A DER P-256 signature is two integers of at most 33 bytes each plus a few header bytes, which
  // fits in 80.
  unsigned char der[80];
  std::size_t size = sizeof der;
  const bool signed_ =
      EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
      EVP_DigestSign(ctx, der, &size, reinterpret_cast<const unsigned char*>(body.data()), body.size()) == 1;
  EVP_MD_CTX_free(ctx);
  Check(signed_, "ECDSA signature");
  // OpenSSL writes DER; the manifest carries r || s.
  const unsigned char* in = der;
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(size));
  Check(sig != nullptr, "DER signature");
  unsigned char rs[kP256SignatureBytes];
  const int half = kP256SignatureBytes / 2;
  // Left-pads each integer to half the signature length; r or s can be shorter than 32 bytes, and
  // without padding the halves would shift.
  const bool converted = BN_bn2binpad(ECDSA_SIG_get0_r(sig), rs, half) == half &&
                         BN_bn2binpad(ECDSA_SIG_get0_s(sig), rs + half, half) == half;
  ECDSA_SIG_free(sig);
  Check(converted, "r || s");
  return body + "signature " + HexFromBytes(rs, sizeof rs) + "\n";
}

}  // namespace pavorik::testing
