#pragma once
// A signed update offered by an HTTPS server on 127.0.0.1, and settings that trust it.
#include <gtest/gtest.h>

#include "test_server.h"
#include "update/web_update.h"

namespace pavorik::testing {

class UpdateFixture : public ::testing::Test {
 protected:
  UpdateFixture() : server(ca) {
    settings.host = server.Host();
    settings.publicKeyHex = signer.PublicKeyHex();
    settings.fetch.caBundle = ca.CaBundle();
    settings.fetch.useSystemProxy = false;  // loopback only, always direct
    settings.fetch.connectTimeoutMs = 3000;
    settings.fetch.totalTimeoutMs = 5000;
    settings.runningVersion = FileVersion{1, 0, 0, 3};
    settings.offeredVersionFile = userConfig.path() / "pavorik" / "update-offered-version";
    settings.wallClock = [] { return *ParseUtcTime(kTestNow); };
  }

  // Puts a signed manifest for version and files, valid until expires, on both manifest
  // paths, and the files beside them.
  void Offer(const std::string& version, const std::vector<TestFile>& files, const std::string& expires = kTestExpiry) {
    const std::string manifest = signer.Sign(ManifestBody(version, files, expires));
    OfferManifest(manifest);
    for (const auto& f : files) server.SetFile("/download/korvane_updates/pavorik/" + f.path, f.content);
  }
  void OfferManifest(const std::string& manifest) {
    server.SetFile(settings.checkPath, manifest);
    server.SetFile(settings.wizardPath, manifest);
  }

  TempFolder userConfig;  // before settings, which keeps its record here
  TestCa ca;
  TestHttpsServer server;
  TestSigner signer;
  UpdateSettings settings;
};

}  // namespace pavorik::testing
