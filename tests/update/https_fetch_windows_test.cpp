// The WinHTTP fetch against the Linux test server, under Wine: what it accepts, what it
// refuses, and that every failure ends in bounded time with the same categories as on Linux.
#include <gtest/gtest.h>

#include <chrono>

#include "remote_test_server.h"
#include "update/https_fetch.h"

namespace pavorik {
namespace {

using namespace std::chrono_literals;
using testing::RemoteTestServer;

// Every test shares one server, so SetUp first asserts that it started and then resets it before
// each test.
class HttpsFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.StartError(), "");
    server.Reset();
    // Direct connections only, so no system proxy setting can change the outcome.
    options.useSystemProxy = false;  // loopback only, always direct
    // The connect limit of 1000 ms and total limit of 1500 ms keep each failing case well under
    // the 5 s that FailuresEndInBoundedTime allows.
    options.connectTimeoutMs = 1000;
    options.totalTimeoutMs = 1500;
  }
  std::string PortUrl(int port, const std::string& path) const {
    return "https://localhost:" + std::to_string(port) + path;
  }

  RemoteTestServer& server = RemoteTestServer::Shared();
  FetchOptions options;
};

// The sink appends each chunk and returns true to go on. The progress callback must never see done
// go backwards and must end with done and total both at 40000, fetched in exactly one request.
TEST_F(HttpsFetchTest, DownloadsABodyWithProgress) {
  const std::string body(40'000, 'p');
  server.SetFile("/file", body);
  std::string received;
  std::uint64_t lastDone = 0, lastTotal = 0;
  const FetchResult result = HttpsGet(
      server.Url("/file"), options,
      [&](const char* data, std::size_t size) {
        received.append(data, size);
        return true;
      },
      [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        return true;
      });
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.httpStatus, 200);
  EXPECT_EQ(received, body);
  EXPECT_EQ(lastDone, body.size());
  EXPECT_EQ(lastTotal, body.size());
  EXPECT_EQ(server.Requests("/file"), 1);
}

// The 302 names the server's own https URL, so the fetch follows it and returns the target's body.
TEST_F(HttpsFetchTest, FollowsRedirectsThatStayOnHttps) {
  server.SetFile("/file", "here");
  server.SetRaw("/moved", "HTTP/1.1 302 Found\r\nLocation: " + server.Url("/file") +
                              "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  std::string body;
  const FetchResult result = HttpsGetText(server.Url("/moved"), options, body);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(body, "here");
}

// Whatever goes wrong, the fetch ends in bounded time with no body and a reason. Every
// server here has the answer ready that a fetch it should not make would get.
TEST_F(HttpsFetchTest, FailuresEndInBoundedTime) {
  server.SetFile("/file", "here");
  // 1 << 20 is 1,048,576 bytes; this is the only case expected to fail as too large.
  server.SetFile("/huge", std::string(1 << 20, '#'));
  server.SetTrickle("/slow", 100ms);
  server.SetRaw("/error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\nabcde");
  server.SetRaw("/to-http", "HTTP/1.1 302 Found\r\nLocation: http://" + server.Host() +
                                "/file\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  FetchOptions withBundle = options;
  withBundle.caBundle = "C:\\ca.pem";  // WinHTTP can only trust what Windows trusts

  // Wine refuses the redirect outright, Windows answers with the redirect itself.
  constexpr long kEither = -1;
  // options is a pointer so one case can use withBundle; httpStatus is 0 where no response is
  // expected and kEither where the platforms differ.
  struct Case {
    const char* what;
    std::string url;
    const FetchOptions* options;
    long httpStatus;
    bool tooLarge;
  } cases[] = {
      {"nothing listens", PortUrl(server.ClosedPort(), "/file"), &options, 0, false},
      {"never answers", PortUrl(server.SilentPort(), "/file"), &options, 0, false},
      {"answers slowly", server.Url("/slow"), &options, 200, false},
      {"huge body", server.Url("/huge"), &options, 200, true},
      {"missing file", server.Url("/nothing-here"), &options, 404, false},
      {"server error", server.Url("/error"), &options, 500, false},
      {"redirect to plain http", server.Url("/to-http"), &options, kEither, false},
      {"plain http", "http://" + server.Host() + "/file", &options, 0, false},
      {"certificate for another name", PortUrl(server.OtherNamePort(), "/file"), &options, 0, false},
      {"unknown certificate authority", PortUrl(server.UntrustedPort(), "/file"), &options, 0, false},
      {"a CA bundle asked for", server.Url("/file"), &withBundle, 0, false},
      {"no server named", "https:///file", &options, 0, false},
  };
  for (const auto& c : cases) {
    std::string body;
    // steady_clock does not jump with the wall clock, so the measured time is only the fetch's
    // own.
    const auto start = std::chrono::steady_clock::now();
    const FetchResult result = HttpsGetText(c.url, *c.options, body);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.what;
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_EQ(body, "") << c.what;
    EXPECT_FALSE(result.error.empty()) << c.what;
    // Only the huge body may be flagged too large; for "answers slowly" the status 200 is seen,
    // yet the fetch still fails without that flag.
    EXPECT_EQ(result.tooLarge, c.tooLarge) << c.what << ": " << result.error;
    EXPECT_FALSE(result.cancelled) << c.what;
    // kEither skips the status check, since Wine and Windows end the plain-http redirect
    // differently.
    if (c.httpStatus != kEither) {
      EXPECT_EQ(result.httpStatus, c.httpStatus) << c.what << ": " << result.error;
    }
  }
}

// Progress refuses on its first call, and the sink must never run, so progress is consulted before
// any data is handed on.
TEST_F(HttpsFetchTest, ProgressCancels) {
  server.SetFile("/file", std::string(100'000, 'c'));
  bool wrote = false;
  const FetchResult result = HttpsGet(
      server.Url("/file"), options,
      [&](const char*, std::size_t) {
        wrote = true;
        return true;
      },
      [](std::uint64_t, std::uint64_t) { return false; });
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.error, "cancelled");
  EXPECT_FALSE(wrote);
}

// A refusing sink is told apart from a cancel: cancelled stays false and the error names the
// storing of the data.
TEST_F(HttpsFetchTest, ASinkThatRefusesEndsTheTransfer) {
  server.SetFile("/file", "some bytes");
  const FetchResult result = HttpsGet(server.Url("/file"), options, [](const char*, std::size_t) { return false; });
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.error, "the received data could not be stored");
}

}  // namespace
}  // namespace pavorik
