#pragma once
// The program reads no command line, except that --version and --help are answered on
// standard output before any window or display is needed.
#include <cstdio>
#include <optional>
#include <string>

namespace pavorik {

// What --version prints: the version as the status bar shows it.
std::string VersionLine();

// When an argument is --version or --help (-h), prints its answer to out and returns
// the exit code; otherwise nothing. Other arguments are ignored.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const std::string& program,
                                     const std::string& purpose, std::FILE* out);

}  // namespace pavorik
