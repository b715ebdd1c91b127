#pragma once
// Starting a program file anew, as the update wizard's restart does.
#include <filesystem>
#include <string>
#include <string_view>

namespace pavorik {

// One argument quoted so that CommandLineToArgvW and the C runtime read it back unchanged:
// in double quotes, with backslashes doubled where they precede a quote or the closing one.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);

// Starts program (no arguments) in its own folder and lets it run on its own. False when
// it could not be started.
bool StartProgram(const std::filesystem::path& program);

}  // namespace pavorik
