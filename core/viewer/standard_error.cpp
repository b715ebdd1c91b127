#include "viewer/standard_error.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8_path.h"
#else
#include <errno.h>
#endif

namespace pavorik {
namespace {

// The running program's file name without its folder (and, on Windows, without ".exe").
std::string ProgramName() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return "pavorik";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return Utf8FromPath(std::filesystem::path(path).stem());
#else
  return program_invocation_short_name;
#endif
}

}  // namespace

void WriteErrorLine(std::FILE* out, const std::string& program, const std::string& text) {
  std::string line = program + ": " + text;
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  line += '\n';
  // One write, so lines of several threads do not interleave.
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void ReportToStandardError(const std::string& text) { WriteErrorLine(stderr, ProgramName(), text); }

}  // namespace pavorik
