// The same signed manifest bytes are accepted or refused alike on every platform: each
// verifies them with its own system cryptography. They were made once with the README's
// openssl commands and a key pair kept for nothing else; its private half was thrown away.
#include <gtest/gtest.h>

#include "test_manifest.h"
#include "update/manifest.h"

namespace pavorik {
namespace {

// The public half of the key pair that signed the manifests below, given as hex.
constexpr const char* kPublicKey =
    "0442af4afbbf4c4b49583e2f2e1364e473ceff24e1962c10ae5c9c36fb5599d30591bcc1370b97aba094c90a6a10e7a219bd81a6ad7d9d1226"
    "f15"
    "b39148cbc3fa8";

// The file entry's size 11 and hash are those of "new program", which the loop checks for every
// manifest that is read.
constexpr const char* kValid =
    "PAVORIK-UPDATE 1\n"
    "version 1.0.0.4\n"
    "expires 2030-07-01T00:00:00Z\n"
    "file 0755 11 bed48b44066883c10714d14715a668ac482884f8aaf10d84bce58c6b88ffa8a9 pavorik.exe\n"
    "signature "
    "c8d48e31ae3b254ec3d8b5326698ab2276419ec4abe95511e2a39a5bb81698639042997c7f3c44de2d34cc0ee7d13d276ccf457f022fa7390"
    "2cf76154155e35a\n";

// r and s each begin with a zero byte, which DER leaves out.
constexpr const char* kValidWithShortNumbers =
    "PAVORIK-UPDATE 1\n"
    "version 1.0.0.4\n"
    "expires 2030-07-01T00:00:00Z\n"
    "file 0755 11 bed48b44066883c10714d14715a668ac482884f8aaf10d84bce58c6b88ffa8a9 pavorik.exe\n"
    "signature "
    "001ef61d792cb96b14cae8adbf310835df0b39a751fea53100d248dae70535421400c325feaf1997347d7c813ea3fb64aad99caa94896a593"
    "ebe93f036e93f74\n";

// Identical to kValid except the last hex digit of the signature.
constexpr const char* kBadSignature =
    "PAVORIK-UPDATE 1\n"
    "version 1.0.0.4\n"
    "expires 2030-07-01T00:00:00Z\n"
    "file 0755 11 bed48b44066883c10714d14715a668ac482884f8aaf10d84bce58c6b88ffa8a9 pavorik.exe\n"
    "signature "
    "c8d48e31ae3b254ec3d8b5326698ab2276419ec4abe95511e2a39a5bb81698639042997c7f3c44de2d34cc0ee7d13d276ccf457f022fa7390"
    "2cf76154155e35b\n";

// kValid's signature under a body whose version was changed.
constexpr const char* kAlteredBody =
    "PAVORIK-UPDATE 1\n"
    "version 1.0.0.5\n"
    "expires 2030-07-01T00:00:00Z\n"
    "file 0755 11 bed48b44066883c10714d14715a668ac482884f8aaf10d84bce58c6b88ffa8a9 pavorik.exe\n"
    "signature "
    "c8d48e31ae3b254ec3d8b5326698ab2276419ec4abe95511e2a39a5bb81698639042997c7f3c44de2d34cc0ee7d13d276ccf457f022fa7390"
    "2cf76154155e35a\n";

// Validly signed, but its expiry is on or before testing::kTestNow, while kValid's later expiry is
// after it.
constexpr const char* kExpiredManifest =
    "PAVORIK-UPDATE 1\n"
    "version 1.0.0.4\n"
    "expires 2030-05-01T00:00:00Z\n"
    "file 0755 11 bed48b44066883c10714d14715a668ac482884f8aaf10d84bce58c6b88ffa8a9 pavorik.exe\n"
    "signature "
    "ca02828f6e02a4683287b1ed2803dac0203133761d6d347154ea408e16de0dc9970a2eccac785be454ac188fc224550077b8663853cc9a0b6"
    "1961016e68df3cb\n";

// ReadManifest does not judge expiry; the test compares the expiry with a fixed clock to tell
// kExpired from kAccepted.
enum class Outcome { kAccepted, kExpired, kRefused };

TEST(SignedManifests, SameBytesSameAnswerOnEveryPlatform) {
  const struct {
    const char* what;
    const char* text;
    Outcome expected;
  } cases[] = {
      {"valid", kValid, Outcome::kAccepted},
      {"valid, numbers with leading zero bytes", kValidWithShortNumbers, Outcome::kAccepted},
      {"last signature digit changed", kBadSignature, Outcome::kRefused},
      {"version changed after signing", kAlteredBody, Outcome::kRefused},
      {"expired by the test's clock", kExpiredManifest, Outcome::kExpired},
  };
  // A fixed clock keeps the outcome the same whatever the real date is.
  const auto now = *ParseUtcTime(testing::kTestNow);
  for (const auto& c : cases) {
    std::string error;
    const auto manifest = ReadManifest(c.text, kPublicKey, error);
    // An expiry equal to now already counts as expired.
    const Outcome outcome =
        !manifest ? Outcome::kRefused : (now >= manifest->expires ? Outcome::kExpired : Outcome::kAccepted);
    EXPECT_EQ(outcome, c.expected) << c.what << ": " << error;
    // An expired manifest is still read in full, so its file entry is checked as well.
    if (manifest) {
      ASSERT_EQ(manifest->files.size(), 1u);
      EXPECT_EQ(manifest->files[0].sha256, Sha256Hex("new program")) << c.what;
    }
  }
}

}  // namespace
}  // namespace pavorik
