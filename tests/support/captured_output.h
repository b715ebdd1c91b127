#pragma once
// What a function writes to a C stream, caught in a file of its own folder (the C
// library's memory streams are POSIX only).
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "temp_folder.h"

namespace pavorik::testing {

inline std::string CapturedOutput(const std::function<void(std::FILE*)>& write) {
  TempFolder folder;
  const std::string path = folder / "output.txt";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return "(cannot open " + path + ")";
  write(out);
  std::fclose(out);
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pavorik::testing
