#include "viewer/standard_error.h"

#include <errno.h>

#include <algorithm>

namespace pavorik {

void WriteErrorLine(std::FILE* out, const std::string& program, const std::string& text) {
  std::string line = program + ": " + text;
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  line += '\n';
  // One write, so lines of several threads do not interleave.
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void ReportToStandardError(const std::string& text) { WriteErrorLine(stderr, program_invocation_short_name, text); }

}  // namespace pavorik
