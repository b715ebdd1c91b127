#pragma once
// A command line as a user writes it for starting a program at logon, split into the
// program and its arguments without any shell: nothing is expanded, run or redirected.
#include <string>
#include <string_view>
#include <vector>

namespace pavorik::formstate {

// Blanks (spaces and tabs) part the arguments; blanks and control characters around the
// whole line are dropped. A part in double quotes keeps its blanks, and in it a backslash
// before '"', '`', '$' or '\' stands for that character (the quoting of a desktop entry's
// Exec line); quoted and unquoted parts that touch form one argument, and "" alone an
// empty one. Every other character, a backslash or a single quote outside double quotes
// among them, stands for itself, so Windows paths keep their backslashes.
// False, with the reason in error, for a quote that is never closed.
bool SplitCommandLine(std::string_view command, std::vector<std::string>& arguments, std::string& error);

}  // namespace pavorik::formstate
