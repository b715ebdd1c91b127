#include "program_start.h"

#include <windows.h>
// after windows.h, which it needs
#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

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

TEST(StartProgram, RefusesAProgramThatIsNotThere) {
  EXPECT_FALSE(StartProgram(L"C:\\no such folder\\pavorik.exe"));
  EXPECT_FALSE(StartProgram({}));
}

}  // namespace
}  // namespace pavorik
