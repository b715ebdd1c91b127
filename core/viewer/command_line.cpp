/*
 * Answers --version and --help before any window is needed. Arguments are scanned left to right,
 * and the first such switch prints its text to out and yields exit code 0; without one, the caller
 * goes on.
 */
#include "viewer/command_line.h"

#include <string_view>

#include "update/version.h"

namespace pavorik {

std::string VersionLine() { return "Pavorik " + VersionText(); }

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const std::string& program,
                                     const std::string& purpose, std::FILE* out) {
  // argv[0] is skipped; "--help --version" prints only the help, since each answer returns at
  // once.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      std::fprintf(out, "%s\n", VersionLine().c_str());
      return 0;
    }
    if (argument == "--help" || argument == "-h") {
      std::fprintf(out,
                   "Usage: %s [--help | --version]\n"
                   "%s\n"
                   "\n"
                   "  -h, --help  show this text and exit\n"
                   "  --version   show the version and exit\n"
                   "\n"
                   "Other arguments are ignored.\n",
                   program.c_str(), purpose.c_str());
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace pavorik
