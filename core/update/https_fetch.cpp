/*
 * Performs one HTTPS GET with libcurl on the calling thread. HttpsGet refuses addresses without a
 * server, initialises the libraries once per process, then configures an easy handle from the
 * caller's options. The two callbacks share a Transfer record: it carries the options, sink and
 * progress function in, and records which of them stopped the transfer, so the final error can
 * name the real cause.
 */
#include "update/https_fetch.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <memory>
#include <mutex>

#include "update/https_address.h"
#include "update/version.h"

namespace pavorik {

namespace {

struct Transfer {
  const FetchOptions* options = nullptr;
  const FetchSink* sink = nullptr;
  const FetchProgress* progress = nullptr;
  std::uint64_t received = 0;
  bool tooLarge = false;
  bool sinkRefused = false;
  bool cancelled = false;
};

// Counts the bytes before the sink sees them, so a piece that would pass maxBytes is refused whole
// and nothing of it is stored. Returning anything but the piece's size makes libcurl end the
// transfer with a write error.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (t->received + bytes > t->options->maxBytes) {
    t->tooLarge = true;
    return 0;
  }
  t->received += bytes;
  if (!(*t->sink)(data, bytes)) {
    t->sinkRefused = true;
    return 0;
  }
  return bytes;
}

// A nonzero return aborts the transfer. A total of zero or less means libcurl does not know the
// size yet, and it is passed on as 0.
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->progress && *t->progress &&
      !(*t->progress)(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(total > 0 ? total : 0))) {
    t->cancelled = true;
    return 1;
  }
  return 0;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A check still running when the program ends is abandoned, not joined: OpenSSL must
    // not tear itself down at exit under its feet.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

}  // namespace

FetchResult HttpsGet(const std::string& url, const FetchOptions& options, const FetchSink& sink,
                     const FetchProgress& progress) {
  FetchResult result;
  if (!NamesHttpsServer(url)) {
    result.error = "No update server is set.";
    return result;
  }
  GlobalInit();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    result.error = "cannot start a web transfer";
    return result;
  }
  Transfer transfer;
  transfer.options = &options;
  transfer.sink = &sink;
  transfer.progress = &progress;
  // libcurl writes its detailed message here on failure. It starts zero-filled, so an empty first
  // byte means nothing was written.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const std::string userAgent = "Pavorik/" + VersionText().substr(5);

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
  // https and nothing else, also where a redirect points.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caBundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caBundle.c_str());
  // An empty proxy string makes libcurl ignore the proxy environment variables and connect
  // directly.
  if (!options.useSystemProxy) curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads; no SIGALRM for timeouts
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  // Together with the next line, libcurl aborts when the average stays under 1 byte per second for
  // stallTimeoutS seconds, for example 20 bytes in 30 s.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutS);
  // Statuses of 400 and above then fail as CURLE_HTTP_RETURNED_ERROR, which the mapping below
  // reports with the status number.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

  const CURLcode code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.httpStatus);
  if (code == CURLE_OK) {
    result.ok = true;
    return result;
  }
  // The flags come before the code: a refusal by WriteBody or Progress reaches libcurl only as a
  // generic write or abort error.
  result.tooLarge = transfer.tooLarge;
  result.cancelled = transfer.cancelled;
  if (transfer.tooLarge)
    result.error = "the server sent more data than expected";
  else if (transfer.cancelled)
    result.error = "cancelled";
  else if (transfer.sinkRefused)
    result.error = "the received data could not be stored";
  else if (code == CURLE_HTTP_RETURNED_ERROR)
    result.error = "the server answered HTTP " + std::to_string(result.httpStatus);
  else
    result.error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
  return result;
}

}  // namespace pavorik
