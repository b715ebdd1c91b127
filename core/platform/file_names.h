#pragma once
// File name pieces the way the system's paths are written.
#include <string>
#include <string_view>

namespace pavorik {

#ifdef _WIN32
inline constexpr char kPathDelim = '\\';
#else
inline constexpr char kPathDelim = '/';
#endif

inline bool IsPathDelimiter(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/' || c == ':';
#else
  return c == '/';
#endif
}

// The name after the last path delimiter; the whole text when there is none.
inline std::string ExtractFileName(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathDelimiter(path[i - 1])) return std::string(path.substr(i));
  }
  return std::string(path);
}

}  // namespace pavorik
