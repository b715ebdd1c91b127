/*
 * POSIX forms of the test link helpers; each reports whether a link really exists afterwards
 * instead of trusting the call.
 */
#include "test_links.h"

namespace pavorik::testing {

namespace fs = std::filesystem;

bool MakeFolderLink(const fs::path& target, const fs::path& link) {
  fs::create_directory_symlink(target, link);
  return fs::is_symlink(link);
}

bool MakeFileLink(const fs::path& target, const fs::path& link) {
  fs::create_symlink(target, link);
  return fs::is_symlink(link);
}

bool LinkRunningProgram(const fs::path& link) {
  std::error_code ec;
  // /proc/self/exe names the running program; the error_code turns a failure into false instead of
  // an exception.
  fs::create_hard_link(fs::read_symlink("/proc/self/exe"), link, ec);
  return !ec;
}

std::string LinkText(const fs::path& link) { return fs::read_symlink(link).string(); }

}  // namespace pavorik::testing
