/*
 * Splits a logon command into arguments in one pass over the trimmed line, reading characters
 * outside or inside double quotes.
 */
#include "formstate/command_line.h"

#include "formstate/text_util.h"

namespace pavorik::formstate {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsEscapedInQuotes(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

}  // namespace

bool SplitCommandLine(std::string_view command, std::vector<std::string>& arguments, std::string& error) {
  arguments.clear();
  const std::string line = Trim(command);
  std::string argument;
  // Kept apart from argument being empty so that "" alone still yields an empty argument.
  bool inArgument = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (IsBlank(c)) {
      if (inArgument) arguments.push_back(std::move(argument));
      argument.clear();
      inArgument = false;
    } else if (c == '"') {
      inArgument = true;
      for (++i;; ++i) {
        if (i >= line.size()) {
          error = "the autostart command has a double quote that is never closed";
          // On failure no partial list is left behind.
          arguments.clear();
          return false;
        }
        if (line[i] == '"') break;
        // A backslash escapes only the four characters of IsEscapedInQuotes; before any other it
        // is kept, so "a\b" gives a\b while "a\"b" gives a"b.
        if (line[i] == '\\' && i + 1 < line.size() && IsEscapedInQuotes(line[i + 1])) ++i;
        argument.push_back(line[i]);
      }
    } else {
      inArgument = true;
      argument.push_back(c);
    }
  }
  if (inArgument) arguments.push_back(std::move(argument));
  return true;
}

}  // namespace pavorik::formstate
