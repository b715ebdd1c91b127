#include "update/folder_below.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pavorik {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

UniqueFd OpenFolder(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd OpenFolderBelow(int rootFd, std::string_view relative) {
  UniqueFd folder(::dup(rootFd));
  std::size_t pos = 0;
  while (folder && pos < relative.size()) {
    const std::size_t slash = relative.find('/', pos);
    const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
    const std::string name(relative.substr(pos, end - pos));
    folder = UniqueFd(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    pos = end + 1;
  }
  return folder;
}

std::string_view ParentOf(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

std::string_view NameOf(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

bool SyncFolder(int folderFd) { return ::fsync(folderFd) == 0; }

}  // namespace pavorik
