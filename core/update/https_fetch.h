#pragma once
// HTTPS GET through libcurl, for the update manifest and the update files. Only https is
// spoken, also after redirects; the server's certificate and name are always checked.
#include <cstdint>
#include <functional>
#include <string>

namespace pavorik {

struct FetchOptions {
  std::string caBundle;  // PEM file of trusted CAs; empty: the system's trust store
  long connectTimeoutMs = 10'000;
  long totalTimeoutMs = 15'000;        // 0: no limit for the whole transfer
  long stallTimeoutS = 30;             // abort when less than a byte a second arrives this long
  bool useSystemProxy = true;          // the *_proxy environment; off: always direct
  std::uint64_t maxBytes = 64 * 1024;  // a longer body is an error
};

struct FetchResult {
  bool ok = false;
  long httpStatus = 0;
  std::string error;      // a sentence for the user when !ok
  bool tooLarge = false;  // the body was longer than maxBytes
  bool cancelled = false;
};

// Called now and then with the bytes received and the size announced (0 when unknown);
// returning false cancels the transfer.
using FetchProgress = std::function<bool(std::uint64_t received, std::uint64_t total)>;
// Receives the body in pieces; returning false aborts the transfer.
using FetchSink = std::function<bool(const char* data, std::size_t size)>;

// Any thread; blocks until the transfer ends. Fails on every HTTP status other than 2xx.
FetchResult HttpsGet(const std::string& url, const FetchOptions& options, const FetchSink& sink,
                     const FetchProgress& progress = {});

// The whole body as a string, at most options.maxBytes long.
FetchResult HttpsGetText(const std::string& url, const FetchOptions& options, std::string& body);

}  // namespace pavorik
