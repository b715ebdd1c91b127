/*
 * Reports the running program's version from the fixed file version in its own executable's
 * version resource. It falls back to the compiled-in version when the resource is missing or
 * unreadable, and works the answer out only once.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "update/version.h"

namespace pavorik {
namespace {

// The fixed file version of the program file's version resource, when it has one.
bool ReadFileVersion(const std::wstring& path, FileVersion& version) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // A block shorter than VS_FIXEDFILEINFO cannot be read as one, so it counts as having no
  // version.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO))
    return false;
  // The high and low words of dwFileVersionMS give major and minor, and those of dwFileVersionLS
  // give release and build; for example, MS 0x00020003 yields major 2 and minor 3.
  version = FileVersion{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                        LOWORD(info->dwFileVersionLS)};
  return true;
}

std::wstring OwnProgramFile() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    // A length equal to the buffer size means the name was cut short, so the buffer is doubled and
    // the call repeated.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

FileVersion RunningVersion() {
  // A function-local static is initialised once, on the first call, so later calls reuse that
  // result without reading the file again.
  static const FileVersion version = [] {
    FileVersion fromResource;
    return ReadFileVersion(OwnProgramFile(), fromResource) ? fromResource : BuiltVersion();
  }();
  return version;
}

}  // namespace pavorik
