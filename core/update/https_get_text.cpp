/*
 * Gathers a whole body into one string through HttpsGet. The string is left empty whenever the
 * fetch fails partway.
 */
#include "update/https_fetch.h"

namespace pavorik {

FetchResult HttpsGetText(const std::string& url, const FetchOptions& options, std::string& body) {
  body.clear();
  FetchResult result = HttpsGet(url, options, [&body](const char* data, std::size_t size) {
    body.append(data, size);
    return true;
  });
  if (!result.ok) body.clear();
  return result;
}

}  // namespace pavorik
