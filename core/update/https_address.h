#pragma once
// Whether an address is https and names a server. "https:///path" names none: a web
// library would take the path's first part for a host name and look it up, and settings
// without a server must send nothing at all.
#include <string_view>

namespace pavorik {

inline bool NamesHttpsServer(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.substr(0, kScheme.size()) == kScheme && url.size() > kScheme.size() && url[kScheme.size()] != '/';
}

}  // namespace pavorik
