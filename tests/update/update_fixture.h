#pragma once
// A signed update offered by an HTTPS server on 127.0.0.1, and settings that trust it. On
// Linux the servers run in the test; under Wine they are the Linux build's
// update_test_server, whose CA the Wine prefix trusts.
#include <gtest/gtest.h>

#include "temp_folder.h"
#include "test_manifest.h"
#include "test_signer.h"
#include "update/web_update.h"
#ifdef _WIN32
#include "remote_test_server.h"
#else
#include "test_server.h"
#endif

namespace pavorik::testing {

class UpdateFixture : public ::testing::Test {
 protected:
  UpdateFixture() {
    server.Reset();
    settings.host = server.Host();
    settings.publicKeyHex = signer.PublicKeyHex();
    settings.fetch.caBundle = server.CaBundle();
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
#ifdef _WIN32
  RemoteTestServer& server = RemoteTestServer::Shared();  // one a test program
#else
  TestServers server;
#endif
  TestSigner signer;
  UpdateSettings settings;
};

}  // namespace pavorik::testing
