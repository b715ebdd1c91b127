#pragma once
// Windows only: what Windows' own reg.exe says about the registry, to check the store
// against a reader that is not our code.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/wide_text.h"
#include "temp_folder.h"

namespace pavorik::testing {

// Runs reg.exe with the command line's arguments, its output going to a file of folder.
// Its output, as the console's code page has it, when it ran and ended with 0.
inline std::optional<std::string> RunReg(const std::wstring& arguments, const TempFolder& folder) {
  // A file of its own each time: Wine lets a finished program's handles go a little later.
  static int calls = 0;
  const std::filesystem::path outputFile = folder.path() / ("reg-output-" + std::to_string(++calls) + ".txt");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return std::nullopt;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"reg.exe " + arguments;
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(output);
  if (!started) return std::nullopt;
  WaitForSingleObject(process.hProcess, 60000);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (exitCode != 0) return std::nullopt;
  std::ifstream in(outputFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One value as "reg query" lists it.
struct RegListedValue {
  std::string type;  // REG_SZ, REG_DWORD, ...
  std::string data;  // as printed: the text, or 0x7 for a number
};

// The values of a key ("HKCU\..."), by name, as "reg query" lists them; nothing when reg
// finds no such key. Names and texts are ASCII here: reg prints in the console's code page.
inline std::optional<std::map<std::string, RegListedValue>> RegQuery(const std::string& key, const TempFolder& folder) {
  auto output = RunReg(L"query \"" + WideFromUtf8(key) + L"\"", folder);
  if (!output) return std::nullopt;
  // Lines of values: four blanks, then name, type and data parted by four blanks.
  std::map<std::string, RegListedValue> values;
  std::istringstream lines(*output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("    ", 0) != 0) continue;
    line.erase(0, 4);
    const auto typeAt = line.find("    REG_");
    if (typeAt == std::string::npos) continue;
    const std::string name = line.substr(0, typeAt);
    const std::string rest = line.substr(typeAt + 4);
    const auto dataAt = rest.find("    ");
    values[name] = {rest.substr(0, dataAt), dataAt == std::string::npos ? "" : rest.substr(dataAt + 4)};
  }
  return values;
}

// The key ("HKCU\...") as "reg export" writes it, UTF-8 here: unlike reg query's output it
// keeps every letter. Empty when reg cannot export it.
inline std::string RegExport(const std::string& key, const TempFolder& folder) {
  static int calls = 0;
  const std::filesystem::path file = folder.path() / ("export-" + std::to_string(++calls) + ".reg");
  if (!RunReg(L"export \"" + WideFromUtf8(key) + L"\" \"" + file.wstring() + L"\" /y", folder)) return {};
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // UTF-16 little-endian after its byte order mark.
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return {};
  std::wstring text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(
        static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  return Utf8FromWide(text);
}

}  // namespace pavorik::testing
