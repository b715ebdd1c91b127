#pragma once
// Folders below a root folder, opened one name at a time without following links, so that
// nothing the update writes, moves or removes can land outside the program folder.
#include <string>
#include <string_view>

namespace pavorik {

// A file descriptor that is closed with its owner.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

UniqueFd OpenFolder(const std::string& path);

// Opens the folder at `relative` ('/' between names; empty: the root itself) below rootFd.
// Invalid with errno set when a name is missing (ENOENT), is a link (ELOOP) or is not a
// folder (ENOTDIR).
UniqueFd OpenFolderBelow(int rootFd, std::string_view relative);

// "a/b/c" gives "a/b" and "c"; "c" gives "" and "c".
std::string_view ParentOf(std::string_view relative);
std::string_view NameOf(std::string_view relative);

// Makes a rename, link or removal in the folder durable; false on failure.
bool SyncFolder(int folderFd);

}  // namespace pavorik
