#pragma once
// A test's own folder, and whole-file reads and writes in it.
#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.h"

namespace pavorik::testing {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace pavorik::testing
