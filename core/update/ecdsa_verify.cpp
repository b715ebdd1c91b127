/*
 * Checks an ECDSA P-256 signature over SHA-256 with OpenSSL's EVP interface. The public function
 * rejects inputs of the wrong size or without the 0x04 prefix, builds a key from the raw point,
 * turns r || s into DER, and lets EVP_DigestVerify hash and check the message. Each OpenSSL object
 * sits in a unique_ptr whose deleter frees it, so every early return releases what was made.
 */
#include "update/ecdsa_verify.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

namespace pavorik {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using ParamBuildPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;

// OpenSSL refuses a point that is not on the curve here.
PkeyPtr PublicKeyFromPoint(std::string_view point) {
  ParamBuildPtr build(OSSL_PARAM_BLD_new());
  if (!build || OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, "P-256", 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1)
    return nullptr;
  ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
    return nullptr;
  return PkeyPtr(key);
}

// OpenSSL verifies the DER form of the signature; r || s is turned into it here.
std::string DerFromRs(std::string_view rs) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(rs.data());
  // For the 64 checked bytes this is 32: r is the first 32 bytes and s the last 32, each read as a
  // big-endian unsigned number.
  const std::size_t half = rs.size() / 2;
  SigPtr sig(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(bytes, static_cast<int>(half), nullptr);
  BIGNUM* s = BN_bin2bn(bytes + half, static_cast<int>(half), nullptr);
  // ECDSA_SIG_set0 takes r and s only when it succeeds; on any failure they are still owned here
  // and freed, and BN_free ignores a null.
  if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return {};
  }
  // With a null output this call only measures the DER length; the second call writes it and must
  // give the same count.
  const int size = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (size <= 0) return {};
  std::string der(static_cast<std::size_t>(size), '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  return i2d_ECDSA_SIG(sig.get(), &out) == size ? der : std::string();
}

}  // namespace

bool VerifyEcdsaP256Sha256(std::string_view message, std::string_view signature, std::string_view publicKey) {
  // The size test runs before publicKey[0] is read, so an empty key is never indexed.
  if (signature.size() != kP256SignatureBytes || publicKey.size() != kP256PublicKeyBytes || publicKey[0] != 0x04)
    return false;
  const PkeyPtr key = PublicKeyFromPoint(publicKey);
  const std::string der = DerFromRs(signature);
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!key || der.empty() || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
    return false;
  // A mismatch gives 0 and an error a negative value; only 1 counts as verified.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace pavorik
