// Fuzzes the update manifest reader and its signature check.
//
// First byte even: the rest is a manifest as a server might send it, read against the
// program's real key, for which nobody here has the private half: it must be refused.
// First byte odd: the rest is a manifest body, signed here with a test key so that the
// reader gets past the signature; whatever it accepts must hold only safe, distinct
// paths, sane sizes and an expiry time read exactly as written, and the same text with
// one byte changed must be refused.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "update/ecdsa_verify.h"
#include "update/manifest.h"

namespace {

using namespace pavorik;
using pavorik::fuzz::Check;

constexpr const char* kRealKey =
    "0418897435a1d4ff05ed305086baac509f6c4a6d53d51b9d207f28c7f97f23d55f356c54f63e547d71d02e656edbecd4fc33b26384c2841634"
    "31b0dab1860a5a5c";

// A test key pair made once a run; signatures as the manifest writes them, r || s.
struct TestKey {
  EVP_PKEY* key = nullptr;
  std::string publicHex;
  TestKey() {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    unsigned char point[kP256PublicKeyBytes];
    std::size_t length = 0;
    Check(key != nullptr &&
          EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length) == 1 &&
          length == sizeof point);
    publicHex = HexFromBytes(point, length);
  }
  std::string Sign(std::string_view body) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char der[80];
    std::size_t length = sizeof der;
    Check(EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1);
    Check(EVP_DigestSign(ctx.get(), der, &length, reinterpret_cast<const unsigned char*>(body.data()), body.size()) ==
          1);
    const unsigned char* in = der;
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(length)),
                                                              ECDSA_SIG_free);
    Check(sig != nullptr);
    unsigned char rs[kP256SignatureBytes];
    constexpr int kHalf = kP256SignatureBytes / 2;
    Check(BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), rs, kHalf) == kHalf &&
          BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), rs + kHalf, kHalf) == kHalf);
    return HexFromBytes(rs, sizeof rs);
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
    std::set<std::string> paths;  // in folded case: Windows reads names so
    for (const ManifestFile& file : manifest->files) {
      Check(IsSafeUpdatePath(file.path));
      Check(file.path.front() != '/');
      std::string folded = file.path;
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Check(paths.insert(folded).second);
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
