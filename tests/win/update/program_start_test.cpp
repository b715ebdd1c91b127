#include "win/update/program_start.h"

#include <windows.h>
// after windows.h, which it needs
#include <gtest/gtest.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace pavorik {
namespace {

// What Windows' own parser reads back from a command line of the program and one argument.
std::vector<std::wstring> ParsedArguments(const std::wstring& argument) {
  const std::wstring line = L"program.exe " + QuoteCommandLineArgument(argument);
  int count = 0;
  LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments(parsed, parsed + count);
  LocalFree(parsed);
  return arguments;
}

TEST(QuoteCommandLineArgument, ReadsBackUnchanged) {
  for (const std::wstring argument : {
           L"C:\\Program Files\\Pavorik\\pavorik.exe",
           L"C:\\Zdj\u0119cia\\pavorik.exe",
           L"C:\\folder with trailing backslash\\",
           L"C:\\two\\\\",
           L"say \"cheese\"",
           L"back\\\"slash before a quote",
           L"",
       }) {
    const auto arguments = ParsedArguments(argument);
    ASSERT_EQ(arguments.size(), 2u) << QuoteCommandLineArgument(argument).c_str();
    EXPECT_EQ(arguments[1], argument) << QuoteCommandLineArgument(argument).c_str();
  }
}

// A program in a folder whose name has a space and a letter beyond ASCII starts; one that
// is not there does not.
TEST(StartProgram, StartsAProgramFileByItsFullName) {
  testing::TempFolder temp;
  const std::filesystem::path folder = temp.path() / L"new Zdj\u0119cia";
  std::filesystem::create_directory(folder);
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  // A small program of Windows' own that prints a line and ends.
  std::filesystem::copy_file(std::filesystem::path(system) / L"hostname.exe", folder / L"pavorik.exe");
  EXPECT_TRUE(StartProgram(folder / L"pavorik.exe"));
  // Its file can go once it has ended; the folder is removed with it.
  std::error_code busy;
  for (int i = 0; i < 100 && !std::filesystem::remove(folder / L"pavorik.exe", busy); ++i) Sleep(50);

  EXPECT_FALSE(StartProgram(folder / L"missing.exe"));
  EXPECT_FALSE(StartProgram({}));
}

}  // namespace
}  // namespace pavorik
