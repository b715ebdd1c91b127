#pragma once
// Failures that the window keeps only in its hidden log also go to standard error, so
// that a user who started the program from a terminal, or a service log, sees them.
#include <cstdio>
#include <string>

namespace pavorik {

// Writes "<program>: <text>" as one line; line breaks inside the text become blanks.
void WriteErrorLine(std::FILE* out, const std::string& program, const std::string& text);

// WriteErrorLine to standard error under the running program's name. Any thread.
void ReportToStandardError(const std::string& text);

}  // namespace pavorik
