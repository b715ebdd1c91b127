// Fuzzes the update manifest reader and its signature check.
//
// First byte even: the rest is a manifest as a server might send it, read against the
// program's real key, for which nobody here has the private half: it must be refused.
// First byte odd: the rest is a manifest body, signed here with a test key so that the
// reader gets past the signature; whatever it accepts must hold only safe, distinct
// paths, sane sizes and an expiry time read exactly as written, and the same text with
// one byte changed must be refused.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "update/manifest.h"

namespace {

using namespace pavorik;
using pavorik::fuzz::Check;

constexpr const char* kRealKey = "dea4a7fa728c2db0cb7069c8a7c13c8d5af083d904d4e7089167248c569205bc";

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// A fixed test key pair: the private key from 32 fixed bytes.
struct TestKey {
  EVP_PKEY* key = nullptr;
  std::string publicHex;
  TestKey() {
    unsigned char seed[32];
    for (int i = 0; i < 32; ++i) seed[i] = static_cast<unsigned char>(i * 13 + 1);
    key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed);
    unsigned char pub[32];
    std::size_t length = sizeof pub;
    Check(key != nullptr && EVP_PKEY_get_raw_public_key(key, pub, &length) == 1);
    publicHex = Hex(pub, length);
  }
  std::string Sign(std::string_view body) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    Check(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1);
    Check(EVP_DigestSign(ctx.get(), signature, &length, reinterpret_cast<const unsigned char*>(body.data()),
                         body.size()) == 1);
    return Hex(signature, length);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  if (data[0] % 2 == 0) {
    Check(!ReadManifest(rest, kRealKey, error).has_value());
    Check(!error.empty());
    return 0;
  }

  static const TestKey key;
  std::string body(rest);
  if (body.empty() || body.back() != '\n') body += '\n';
  const std::string text = body + "signature " + key.Sign(body) + "\n";
  const std::optional<Manifest> manifest = ReadManifest(text, key.publicHex, error);
  if (manifest) {
    Check(!manifest->files.empty() && manifest->files.size() <= kMaxUpdateFiles);
    std::set<std::string> paths;
    for (const ManifestFile& file : manifest->files) {
      Check(IsSafeUpdatePath(file.path));
      Check(file.path.front() != '/');
      Check(paths.insert(file.path).second);
      Check(file.size <= kMaxUpdateFileBytes);
      Check(file.mode == 0644 || file.mode == 0755);
      Check(file.sha256.size() == 64);
    }
    Check(FormatUtcTime(manifest->expires) == manifest->expiresText);
  } else {
    Check(!error.empty());
  }
  // One byte of the signed part changed: the signature no longer fits.
  std::string changed = text;
  const std::size_t at = data[0] % body.size();
  changed[at] = static_cast<char>(changed[at] ^ 0x20);
  Check(!ReadManifest(changed, key.publicHex, error).has_value());
  return 0;
}
