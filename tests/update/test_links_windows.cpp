#include <windows.h>

#include "test_links.h"

namespace pavorik::testing {

namespace fs = std::filesystem;

namespace {

bool IsReparsePoint(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeLink(const fs::path& target, const fs::path& link, DWORD flags) {
  // Developer mode lets a program make links without being an administrator.
  CreateSymbolicLinkW(link.c_str(), target.c_str(), flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  return IsReparsePoint(link);
}

}  // namespace

bool MakeFolderLink(const fs::path& target, const fs::path& link) {
  return MakeLink(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY);
}

bool MakeFileLink(const fs::path& target, const fs::path& link) { return MakeLink(target, link, 0); }

bool LinkRunningProgram(const fs::path& link) {
  std::wstring program(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  program.resize(length);
  return length > 0 && CreateHardLinkW(link.c_str(), program.c_str(), nullptr);
}

// Reading a link's target takes the reparse data; the tests only need to see a link.
std::string LinkText(const fs::path&) { return "<link>"; }

}  // namespace pavorik::testing
