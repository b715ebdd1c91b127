/*
 * Computes SHA-256 through OpenSSL's EVP interface: the constructor creates and starts a context,
 * Update feeds it bytes, FinalDigest ends it, and the destructor frees it.
 */
#include "update/sha256.h"

#include <openssl/evp.h>

namespace pavorik {

Sha256::Sha256() : state_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(state_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state_)); }

void Sha256::Update(const void* data, std::size_t size) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state_), data, size);
}

std::string Sha256::FinalDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(state_), digest, &length);
  // For SHA-256 the reported length is 32 bytes.
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace pavorik
