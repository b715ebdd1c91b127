#include "update/web_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "update_fixture.h"

namespace pavorik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReadFile;
using testing::TempFolder;
using testing::TestFile;
using testing::WriteFile;

class WebUpdateTest : public testing::UpdateFixture {
 protected:
  // Every file and folder below the program folder.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(program.path()))
      names.push_back(fs::relative(entry.path(), program.path()).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The manifest's file modes are Linux's; on Windows a file has none, and an installed
  // one must stay writable for the next update.
  static void ExpectMode(const fs::path& file, unsigned mode) {
#ifdef _WIN32
    (void)mode;
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0666)) << file;
#else
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(mode)) << file;
#endif
  }
  void InstallOldProgram() {
    WriteFile(program.path() / "pavorik", "old program");
    fs::permissions(program.path() / "pavorik", fs::perms(0755));
    WriteFile(program.path() / "notes.txt", "the user's");
  }

  TempFolder program;
};

TEST_F(WebUpdateTest, NewerVersionOffered) {
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  TWebUpdate update(settings);
  update.SetURL(settings.CheckURL());
  EXPECT_TRUE(update.NewVersionAvailable()) << update.LastError();
  EXPECT_EQ(update.NewVersionInfo(), "1.0.0.4");
  EXPECT_EQ(server.Requests(settings.checkPath), 1);
  EXPECT_EQ(server.Requests(settings.wizardPath), 0);
}

// A manifest that offers the running version or an older one is read, but is no update.
TEST_F(WebUpdateTest, SameOrOlderVersionIsNoUpdate) {
  for (const char* version : {"1.0.0.3", "1.0.0.2", "0.9", "1.0"}) {
    fs::remove(settings.offeredVersionFile);  // a computer that was offered nothing before
    Offer(version, {{"pavorik", "program", 0755}});
    TWebUpdate update(settings);
    EXPECT_FALSE(update.NewVersionAvailable()) << version;
    EXPECT_EQ(update.NewVersionInfo(), version);
    EXPECT_TRUE(update.manifest());
  }
}

TEST_F(WebUpdateTest, FollowsRedirectsThatStayOnHttps) {
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  server.SetRaw("/moved", "HTTP/1.1 302 Found\r\nLocation: " + server.Url(settings.wizardPath) +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  TWebUpdate update(settings);
  update.SetURL(server.Url("/moved"));
  EXPECT_TRUE(update.NewVersionAvailable()) << update.LastError();
  EXPECT_EQ(update.NewVersionInfo(), "1.0.0.4");
}

// Whatever goes wrong, the check ends in bounded time with no manifest and a reason. The
// servers with a certificate to refuse serve the same answers as the trusted one.
TEST_F(WebUpdateTest, FailedChecksReadNoManifest) {
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  testing::TestSigner stranger;
  const std::string good = signer.Sign(testing::ManifestBody("1.0.0.4", {{"pavorik", "x"}}));

  server.SetFile("/huge", std::string(1 << 20, '#'));
  server.SetFile("/garbage", std::string("\x00\xff\x13 not a manifest\n", 20));
  server.SetFile("/stranger", stranger.Sign(testing::ManifestBody("1.0.0.4", {{"pavorik", "x"}})));
  server.SetFile("/truncated", good.substr(0, good.size() / 2));
  server.SetTrickle("/slow", 100ms);
  server.SetRaw("/to-http", "HTTP/1.1 302 Found\r\nLocation: http://" + server.Host() + settings.wizardPath +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  server.SetRaw("/error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\n" +
                              good.substr(0, 5));

  UpdateSettings quick = settings;
  quick.fetch.connectTimeoutMs = 1000;
  quick.fetch.totalTimeoutMs = 1500;
  const auto at = [&](int port) { return "https://" + server.HostOnPort(port) + settings.wizardPath; };
#ifndef _WIN32
  UpdateSettings systemTrust = quick;
  systemTrust.fetch.caBundle.clear();  // the system's trust store does not know the test's CA
#endif

  struct Case {
    const char* what;
    std::string url;
    const UpdateSettings* settings;
  } cases[] = {
      {"nothing listens", at(server.ClosedPort()), &quick},
      {"never answers", at(server.SilentPort()), &quick},
      {"answers slowly", server.Url("/slow"), &quick},
      {"huge body", server.Url("/huge"), &quick},
      {"garbage", server.Url("/garbage"), &quick},
      {"signed by another key", server.Url("/stranger"), &quick},
      {"truncated", server.Url("/truncated"), &quick},
      {"missing file", server.Url("/nothing-here"), &quick},
      {"server error", server.Url("/error"), &quick},
      {"redirect to plain http", server.Url("/to-http"), &quick},
      {"plain http", "http://" + server.Host() + settings.wizardPath, &quick},
      {"certificate for another name", at(server.OtherNamePort()), &quick},
      {"unknown certificate authority", at(server.UntrustedPort()), &quick},
#ifndef _WIN32
      {"only the system's trust store", server.Url(settings.wizardPath), &systemTrust},
#endif
  };
  for (const auto& c : cases) {
    TWebUpdate update(*c.settings);
    update.SetURL(c.url);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(update.NewVersionAvailable()) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.what;
    EXPECT_EQ(update.NewVersionInfo(), "") << c.what;
    EXPECT_FALSE(update.manifest()) << c.what;
    EXPECT_FALSE(update.LastError().empty()) << c.what;
  }
}

// A manifest is good until its expiry time by this computer's clock: an old copy served
// later is refused, and the message says why.
TEST_F(WebUpdateTest, RefusesAnExpiredManifest) {
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}}, "2030-07-01T00:00:00Z");
  struct Case {
    const char* now;
    bool accepted;
  } cases[] = {{"2030-06-30T23:59:59Z", true}, {"2030-07-01T00:00:00Z", false}, {"2041-01-01T00:00:00Z", false}};
  for (const auto& c : cases) {
    settings.wallClock = [now = *ParseUtcTime(c.now)] { return now; };
    TWebUpdate update(settings);
    EXPECT_EQ(update.NewVersionAvailable(), c.accepted) << c.now;
    EXPECT_EQ(update.manifest().has_value(), c.accepted) << c.now;
    if (c.accepted) continue;
    EXPECT_EQ(update.NewVersionInfo(), "") << c.now;
    EXPECT_NE(update.LastError().find("expired at 2030-07-01T00:00:00Z"), std::string::npos) << update.LastError();
    EXPECT_NE(update.LastError().find(c.now), std::string::npos) << update.LastError();
  }
}

// Once this computer has been offered a version, a validly signed manifest that offers
// less is an old copy served again: refused, even when it is newer than the running program.
TEST_F(WebUpdateTest, NeverOffersLessThanOfferedBefore) {
  struct Step {
    const char* offered;
    bool accepted;
    const char* recorded;
  } steps[] = {
      {"1.0.0.6", true, "1.0.0.6"}, {"1.0.0.5", false, "1.0.0.6"}, {"1.0.0.6", true, "1.0.0.6"},
      {"1.1", true, "1.1.0.0"},     {"1.0.0.7", false, "1.1.0.0"},
  };
  for (const auto& step : steps) {
    Offer(step.offered, {{"pavorik", "new program", 0755}});
    TWebUpdate update(settings);  // a new object each time, as after a restart
    EXPECT_EQ(update.NewVersionAvailable(), step.accepted) << step.offered;
    if (!step.accepted) {
      EXPECT_EQ(update.NewVersionInfo(), "") << step.offered;
      EXPECT_NE(update.LastError().find(std::string("offers version ") + step.offered + ", older than the version " +
                                        step.recorded),
                std::string::npos)
          << update.LastError();
    }
    EXPECT_EQ(ReadFile(settings.offeredVersionFile), std::string(step.recorded) + "\n") << step.offered;
  }
}

TEST_F(WebUpdateTest, InstallsAGoodUpdateAndRestarts) {
  InstallOldProgram();
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}, {"lib/libcam.so.1", "library"}});
  TWebUpdate update(settings);  // the wizard's address
  ASSERT_TRUE(update.NewVersionAvailable()) << update.LastError();
  std::vector<std::uint64_t> received;
  ASSERT_TRUE(update.DownloadUpdate(program.path(), [&](std::uint64_t done, std::uint64_t total) {
    EXPECT_EQ(total, 18u);
    EXPECT_LE(done, total);
    received.push_back(done);
    return true;
  })) << update.LastError();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), 18u);
  EXPECT_EQ(ReadFile(program.path() / "pavorik"), "old program");  // nothing replaced before the install

  ASSERT_TRUE(update.InstallUpdate()) << update.LastError();
  EXPECT_EQ(ReadFile(program.path() / "pavorik"), "new program");
  EXPECT_EQ(ReadFile(program.path() / "lib/libcam.so.1"), "library");
  EXPECT_EQ(ReadFile(program.path() / "notes.txt"), "the user's");
  ExpectMode(program.path() / "pavorik", 0755);
  ExpectMode(program.path() / "lib/libcam.so.1", 0644);
  // No staging folder and no old copies remain.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"lib", "lib/libcam.so.1", "notes.txt", "pavorik"}));

  int restarts = 0;
  update.OnAppRestart = [](bool& Allow) { Allow = true; };
  update.OnRestart = [&] { return ++restarts > 0; };
  EXPECT_TRUE(update.RestartApp());
  EXPECT_EQ(restarts, 1);
}

TEST_F(WebUpdateTest, RestartOnlyWhenAllowed) {
  TWebUpdate update(settings);
  int restarts = 0;
  update.OnRestart = [&] { return ++restarts > 0; };
  EXPECT_FALSE(update.RestartApp());  // nobody allowed it
  update.OnAppRestart = [](bool& Allow) { Allow = false; };
  EXPECT_FALSE(update.RestartApp());
  EXPECT_EQ(restarts, 0);
}

// A file that is not exactly what the signed manifest names is never kept.
TEST_F(WebUpdateTest, RefusesFilesThatDoNotMatchTheManifest) {
  struct Case {
    const char* what;
    std::string served;  // what the server sends for "pavorik"; empty: 404
  } cases[] = {
      {"tampered, same size", "NEW PROGRAM"},
      {"longer", "new program and more"},
      {"shorter", "new"},
      {"missing", ""},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    WriteFile(folder.path() / "pavorik", "old program");
    Offer("1.0.0.4", {{"lib/libcam.so.1", "library"}, {"pavorik", "new program", 0755}});
    if (c.served.empty())
      server.SetRaw("/download/korvane_updates/pavorik/pavorik",
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    else
      server.SetFile("/download/korvane_updates/pavorik/pavorik", c.served);
    TWebUpdate update(settings);
    ASSERT_TRUE(update.NewVersionAvailable()) << update.LastError();
    EXPECT_FALSE(update.DownloadUpdate(folder.path())) << c.what;
    EXPECT_NE(update.LastError().find("pavorik"), std::string::npos) << c.what << ": " << update.LastError();
    EXPECT_FALSE(update.Downloaded());
    EXPECT_FALSE(update.InstallUpdate()) << c.what;
    EXPECT_EQ(ReadFile(folder.path() / "pavorik"), "old program") << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << c.what;
  }
}

TEST_F(WebUpdateTest, CancelledDownloadKeepsNothing) {
  InstallOldProgram();
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  TWebUpdate update(settings);
  ASSERT_TRUE(update.NewVersionAvailable());
  EXPECT_FALSE(update.DownloadUpdate(program.path(), [](std::uint64_t, std::uint64_t) { return false; }));
  EXPECT_EQ(update.LastError(), "The download was cancelled.");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"notes.txt", "pavorik"}));
}

// The install stops at a file it cannot place and puts back what it had replaced.
TEST_F(WebUpdateTest, FailedInstallLeavesTheOldProgram) {
  InstallOldProgram();
  fs::create_directory(program.path() / "data");
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}, {"lib/libcam.so.1", "library"}, {"data", "a file"}});
  TWebUpdate update(settings);
  ASSERT_TRUE(update.NewVersionAvailable());
  ASSERT_TRUE(update.DownloadUpdate(program.path())) << update.LastError();
  EXPECT_FALSE(update.InstallUpdate());
  EXPECT_NE(update.LastError().find("left as it was"), std::string::npos) << update.LastError();
  EXPECT_EQ(ReadFile(program.path() / "pavorik"), "old program");
  ExpectMode(program.path() / "pavorik", 0755);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"data", "notes.txt", "pavorik"}));
}

// A new check forgets a download that was not installed.
TEST_F(WebUpdateTest, NewCheckDiscardsAStagedDownload) {
  InstallOldProgram();
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  TWebUpdate update(settings);
  ASSERT_TRUE(update.NewVersionAvailable());
  ASSERT_TRUE(update.DownloadUpdate(program.path()));
  EXPECT_EQ(Listing().size(), 4u);  // the staging folder and its file
  ASSERT_TRUE(update.NewVersionAvailable());
  EXPECT_FALSE(update.InstallUpdate());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"notes.txt", "pavorik"}));
}

}  // namespace
}  // namespace pavorik

namespace pavorik {
namespace {

// Settings that name no server fail at once: nothing is looked up or sent, although the
// address "https:///download/..." would read as the host "download" to the web library.
TEST(UpdateWithoutServer, FailsWithoutAnyTraffic) {
  const UpdateSettings nowhere = UpdateSettingsWithoutServer();
  std::string body;
  const FetchResult result = HttpsGetText(nowhere.CheckURL(), nowhere.fetch, body);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "No update server is set.");
  TWebUpdate update(nowhere);
  update.SetURL(nowhere.CheckURL());
  EXPECT_FALSE(update.NewVersionAvailable());
  EXPECT_EQ(update.NewVersionInfo(), "");
}

}  // namespace
}  // namespace pavorik
