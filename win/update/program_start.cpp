#include "win/update/program_start.h"

#include <windows.h>

namespace pavorik {

std::wstring QuoteCommandLineArgument(std::wstring_view argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only in front of a quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');  // the closing quote must stay a quote
  quoted += L'"';
  return quoted;
}

bool StartProgram(const std::filesystem::path& program) {
  if (program.empty()) return false;
  // CreateProcessW may write into the command line; it gets a copy of its own.
  std::wstring commandLine = QuoteCommandLineArgument(program.native());
  const std::wstring folder = program.parent_path().native();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &started))
    return false;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

}  // namespace pavorik
