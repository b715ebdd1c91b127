#pragma once
// A test's own folder, and whole-file reads and writes in it. Paths are UTF-8 text, as
// everywhere in the program.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/utf8_path.h"
#include "temp_folder.h"

namespace pavorik::testing {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& content) {
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out << content;
}

// The UTF-8 path of an entry of the folder whose name (UTF-8) may hold any letters.
inline std::string Utf8Entry(const TempFolder& folder, const std::string& name) {
  return Utf8FromPath(folder.path() / PathFromUtf8(name));
}

}  // namespace pavorik::testing
