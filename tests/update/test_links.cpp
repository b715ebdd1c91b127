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

std::string LinkText(const fs::path& link) { return fs::read_symlink(link).string(); }

}  // namespace pavorik::testing
