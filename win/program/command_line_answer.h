#pragma once
// --version and --help for a program without a console of its own: the answer goes to
// the standard output it was given (a pipe or a file), else to the console of the
// command line that started it, else into a message box.
#include <optional>
#include <string>

namespace pavorik {

std::optional<int> AnswerCommandLineWithoutConsole(int argc, const char* const* argv, const std::string& program,
                                                   const std::string& purpose);

}  // namespace pavorik
