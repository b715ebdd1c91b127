/*
 * Writes the --version or --help answer into a temporary file first, then hands the collected text
 * to the first destination that takes it: the inherited standard output, the parent process's
 * console, or a message box. It returns nullopt when the temporary file cannot be made or
 * AnswerCommandLine gives no exit code, so the caller goes on to run normally.
 */
#include "win/program/command_line_answer.h"

#include <windows.h>

#include <cstdio>

#include "platform/wide_text.h"
#include "viewer/command_line.h"
#include "win/program/win32_application.h"

namespace pavorik {
namespace {

bool WriteAll(HANDLE handle, const std::string& text) {
  DWORD written = 0;
  // A short write counts as failure, so the caller moves on to the next destination.
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// A standard output that leads somewhere: a pipe, a file or a console.
bool UsableOutput(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

std::optional<int> AnswerCommandLineWithoutConsole(int argc, const char* const* argv, const std::string& program,
                                                   const std::string& purpose) {
  std::FILE* buffer = std::tmpfile();
  if (!buffer) return std::nullopt;
  const std::optional<int> code = AnswerCommandLine(argc, argv, program, purpose, buffer);
  std::string text;
  if (code) {
    // The answer left the file position at its end; reading starts again from the beginning.
    std::rewind(buffer);
    char chunk[512];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, buffer)) > 0) text.append(chunk, got);
  }
  std::fclose(buffer);
  if (!code) return std::nullopt;

  if (UsableOutput(GetStdHandle(STD_OUTPUT_HANDLE)) && WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text)) return code;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    // CONOUT$ is opened directly because the process's standard handles do not point at the
    // console just attached.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool written = console != INVALID_HANDLE_VALUE && WriteAll(console, text);
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    FreeConsole();
    if (written) return code;
  }
  // The last resort, reached when both writes failed.
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(kApplicationTitle).c_str(), MB_OK | MB_ICONINFORMATION);
  return code;
}

}  // namespace pavorik
