// HTTPS GET through WinHTTP. Windows checks the server's certificate chain against its own
// trust store and the certificate's names against the host; nothing here relaxes either.
// Synchronous WinHTTP: every blocking call is bounded by a WinHTTP timeout that never
// reaches past the transfer's deadline, and the caller's progress (and so a cancel) is
// consulted between reads.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <memory>
#include <string_view>

#include "platform/wide_text.h"
#include "update/https_address.h"
#include "update/https_fetch.h"
#include "update/version.h"

namespace pavorik {

namespace {

using Clock = std::chrono::steady_clock;

struct CloseInternetHandle {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, CloseInternetHandle>;

// The certificate failures that Windows reports through the status callback; the error
// code alone only says that the secure channel failed.
void CALLBACK NoteSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD size) {
  if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context && info && size >= sizeof(DWORD))
    *reinterpret_cast<DWORD*>(context) |= *static_cast<DWORD*>(info);
}

std::string SecureFailureText(DWORD flags) {
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) return "the server's certificate is for another name";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA)
    return "the server's certificate is not from a trusted authority";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID)
    return "the server's certificate has expired or is not yet valid";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) return "the server's certificate has been revoked";
  return "the server's certificate was refused";
}

// The system's own text for a WinHTTP error, or its number when it has none.
std::string SystemErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result = length ? Utf8FromWide(std::wstring_view(text, length)) : "WinHTTP error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) result.pop_back();
  return result;
}

std::string ErrorText(DWORD code, DWORD secureFailure) {
  switch (code) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      if (secureFailure) return SecureFailureText(secureFailure);
      if (code == ERROR_WINHTTP_SECURE_CERT_CN_INVALID)
        return SecureFailureText(WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID);
      if (code == ERROR_WINHTTP_SECURE_INVALID_CA) return SecureFailureText(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA);
      return "no secure connection to the server could be made (" + SystemErrorText(code) + ")";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "cannot connect to the server";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server's name could not be resolved";
    case ERROR_WINHTTP_TIMEOUT: return "the server did not answer in time";
    case ERROR_WINHTTP_REDIRECT_FAILED: return "the server redirected the request to an address that is not https";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection to the server broke off";
    default: return SystemErrorText(code);
  }
}

// A WinHTTP timeout in milliseconds that ends no later than the deadline; never 0, which
// WinHTTP reads as "no limit".
int Bounded(long wantedMs, Clock::time_point deadline, bool hasDeadline) {
  long ms = wantedMs > 0 ? wantedMs : 0x7fffffff;
  if (hasDeadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    ms = std::min<long>(ms, static_cast<long>(left));
  }
  return static_cast<int>(std::max<long>(ms, 1));
}

}  // namespace

FetchResult HttpsGet(const std::string& url, const FetchOptions& options, const FetchSink& sink,
                     const FetchProgress& progress) {
  FetchResult result;
  if (!NamesHttpsServer(url)) {
    result.error = "No update server is set.";
    return result;
  }
  // WinHTTP trusts Windows' certificate stores only; quietly using them in place of a
  // bundle that was asked for would trust more than intended.
  if (!options.caBundle.empty()) {
    result.error = "a CA bundle file cannot be used on Windows; the update server must be trusted by Windows";
    return result;
  }
  const Clock::time_point start = Clock::now();
  const bool hasDeadline = options.totalTimeoutMs > 0;
  const Clock::time_point deadline = start + std::chrono::milliseconds(options.totalTimeoutMs);

  std::wstring wideUrl = WideFromUtf8(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS) {
    result.error = "the address " + url + " is not a valid https address";
    return result;
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                            std::wstring(parts.lpszExtraInfo ? parts.lpszExtraInfo : L"", parts.dwExtraInfoLength);

  const std::wstring userAgent = WideFromUtf8("Pavorik/" + VersionText().substr(5));
  // The proxy that the administrator set for WinHTTP, or none: no automatic discovery,
  // which would ask the network for a proxy script.
  InternetHandle session(WinHttpOpen(
      userAgent.c_str(), options.useSystemProxy ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  InternetHandle connection(session ? WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0) : nullptr);
  InternetHandle request(connection ? WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                                         WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                         WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH)
                                    : nullptr);
  if (!request) {
    result.error = "cannot start a web transfer: " + SystemErrorText(GetLastError());
    return result;
  }
  HINTERNET h = request.get();
  // Redirects are followed on https only, five at most.
  DWORD redirectPolicy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  DWORD maxRedirects = 5;
  // Windows' logon credentials are never offered to the update server.
  DWORD autoLogon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  DWORD noCookies = WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &redirectPolicy, sizeof redirectPolicy);
  WinHttpSetOption(h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &maxRedirects, sizeof maxRedirects);
  WinHttpSetOption(h, WINHTTP_OPTION_AUTOLOGON_POLICY, &autoLogon, sizeof autoLogon);
  WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);

  DWORD secureFailure = 0;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&secureFailure);
  WinHttpSetOption(h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  WinHttpSetStatusCallback(h, NoteSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);

  const long stallMs = options.stallTimeoutS * 1000;
  const auto fail = [&](DWORD code) {
    if (hasDeadline && Clock::now() >= deadline)
      result.error = "the transfer did not end within " + std::to_string(options.totalTimeoutMs) + " ms";
    else
      result.error = ErrorText(code, secureFailure);
    return result;
  };

  // The connect timeout also bounds the name's resolution, the TLS handshake and the
  // request's sending; the answer's headers may take as long as a stall.
  const int connectMs = Bounded(options.connectTimeoutMs, deadline, hasDeadline);
  int answerMs = Bounded(stallMs, deadline, hasDeadline);
  WinHttpSetTimeouts(h, connectMs, connectMs, connectMs, answerMs);
  WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &answerMs, sizeof answerMs);
  if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return fail(GetLastError());
  if (!WinHttpReceiveResponse(h, nullptr)) return fail(GetLastError());

  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &status,
                      &size, WINHTTP_NO_HEADER_INDEX);
  result.httpStatus = static_cast<long>(status);
  if (status < 200 || status > 299) {
    result.error = "the server answered HTTP " + std::to_string(status);
    return result;
  }
  std::uint64_t announced = 0;
  wchar_t lengthText[32] = {};
  size = sizeof lengthText;
  if (WinHttpQueryHeaders(h, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, lengthText, &size,
                          WINHTTP_NO_HEADER_INDEX))
    announced = std::wcstoull(lengthText, nullptr, 10);

  // Less than a byte a second over the stall time ends the transfer, as it does on Linux.
  Clock::time_point windowStart = Clock::now();
  std::uint64_t windowBytes = 0;
  std::uint64_t received = 0;
  char buffer[16384];
  while (true) {
    if (progress && !progress(received, announced)) {
      result.cancelled = true;
      result.error = "cancelled";
      return result;
    }
    if (hasDeadline && Clock::now() >= deadline) return fail(ERROR_WINHTTP_TIMEOUT);
    const auto now = Clock::now();
    if (stallMs > 0 && now - windowStart >= std::chrono::milliseconds(stallMs)) {
      if (windowBytes < static_cast<std::uint64_t>(options.stallTimeoutS)) {
        result.error =
            "the transfer stalled: less than a byte a second for " + std::to_string(options.stallTimeoutS) + " s";
        return result;
      }
      windowStart = now;
      windowBytes = 0;
    }
    int receiveMs = Bounded(stallMs, deadline, hasDeadline);
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &receiveMs, sizeof receiveMs);
    // Asking for what has arrived first: a read for more may wait for the whole buffer.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(h, &available)) return fail(GetLastError());
    if (available == 0) break;
    DWORD got = 0;
    if (!WinHttpReadData(h, buffer, std::min<DWORD>(available, sizeof buffer), &got)) return fail(GetLastError());
    if (got == 0) break;
    if (received + got > options.maxBytes) {
      result.tooLarge = true;
      result.error = "the server sent more data than expected";
      return result;
    }
    received += got;
    windowBytes += got;
    if (!sink(buffer, got)) {
      result.error = "the received data could not be stored";
      return result;
    }
  }
  if (progress) progress(received, announced);
  result.ok = true;
  return result;
}

}  // namespace pavorik
