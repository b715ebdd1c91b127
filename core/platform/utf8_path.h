#pragma once
// Texts are UTF-8 inside the program. A path made from one must keep its letters on
// every platform: on Windows std::filesystem::path(std::string) would read the bytes in
// the ANSI code page, so the conversion goes through char8_t.
#include <filesystem>
#include <string>
#include <string_view>

namespace pavorik {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace pavorik
