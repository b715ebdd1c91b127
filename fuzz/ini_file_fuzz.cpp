// Fuzzes the INI reader and writer: any bytes as the file, reads of any section and key,
// and a write. A write that succeeds reads back (without the blanks around it) and
// changes no other entry; one that fails leaves the file as it was.
//
// Input: short pieces for the section, the key and the value to write, then for a
// second section and key to watch, then the rest is the file.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "formstate/ini_file.h"
#include "formstate/text_util.h"
#include "fuzz_util.h"

namespace {

using namespace pavorik;
using pavorik::fuzz::Check;

const std::filesystem::path& Folder() {
  static const pavorik::fuzz::ScratchFolder folder("ini-fuzz");
  return folder.path();
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string_view Blankless(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  a = Blankless(a);
  b = Blankless(b);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::string section = in.ShortPiece();
  const std::string key = in.ShortPiece();
  const std::string value = in.ShortPiece();
  const std::string otherSection = in.ShortPiece();
  const std::string otherKey = in.ShortPiece();
  const std::string file = in.Rest();

  const std::filesystem::path path = Folder() / "Cam.ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  TIniFile ini(path.string());
  const std::optional<std::string> before = ini.ReadValue(section, key);
  const std::optional<std::string> otherBefore = ini.ReadValue(otherSection, otherKey);
  const std::int32_t number = ini.ReadInteger(section, key, -7);
  if (!before || !formstate::TextToInt(*before)) Check(number == -7);
  if (before) Check(ini.ReadString(section, key, "default") == *before);

  std::string error;
  if (ini.WriteString(section, key, value, &error)) {
    Check(ini.ReadValue(section, key) == std::string(Blankless(value)));
    if (!(SameName(section, otherSection) && SameName(key, otherKey)))
      Check(ini.ReadValue(otherSection, otherKey) == otherBefore);
  } else {
    Check(!error.empty());
    Check(ReadFile(path) == file);
  }
  return 0;
}
