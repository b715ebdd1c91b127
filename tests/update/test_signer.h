#pragma once
// A key pair made for one test that signs update manifests the way the maker does: ECDSA
// P-256 over SHA-256, made with the platform's own cryptography (OpenSSL on Linux, CNG on
// Windows), so each platform's verifier also meets signatures the other one made.
#include <string>

namespace pavorik::testing {

class TestSigner {
 public:
  TestSigner();
  ~TestSigner();
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  // The uncompressed point, 130 hex digits.
  const std::string& PublicKeyHex() const { return publicHex_; }
  // body (ending in a newline) followed by its signature line.
  std::string Sign(const std::string& body) const;

 private:
  void* key_ = nullptr;  // the platform's key object
  std::string publicHex_;
};

}  // namespace pavorik::testing
