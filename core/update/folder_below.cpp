/*
 * Linux side of the folder operations: a Folder or LockedFile holds one open descriptor in its
 * State, closed when the State dies, and the operations work relative to a held folder with the
 * *at system calls. Failures leave their cause in errno, and a thread-local flag marks the one
 * case errno alone does not tell, a lock held elsewhere; most operations clear that flag.
 */
#include "update/folder_below.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pavorik {

struct Folder::State {
  explicit State(int descriptor) : fd(descriptor) {}
  ~State() { ::close(fd); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  int fd;
};

struct LockedFile::State {
  explicit State(int descriptor) : fd(descriptor) {}
  ~State() { ::close(fd); }  // drops the lock
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  int fd;
};

Folder::Folder() = default;
Folder::Folder(std::unique_ptr<State> state) : state_(std::move(state)) {}
Folder::~Folder() = default;
Folder::Folder(Folder&&) noexcept = default;
Folder& Folder::operator=(Folder&&) noexcept = default;

LockedFile::LockedFile() = default;
LockedFile::LockedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
LockedFile::~LockedFile() = default;
LockedFile::LockedFile(LockedFile&&) noexcept = default;
LockedFile& LockedFile::operator=(LockedFile&&) noexcept = default;
void LockedFile::Release() { state_.reset(); }

namespace {

// errno tells why a call failed; a lock held elsewhere is told apart by the callers here.
thread_local bool busy = false;

int Fd(const Folder& folder) { return folder.state().fd; }

// A negative result from open, openat or dup gives an empty Folder and leaves errno as the failed
// call set it.
Folder FolderOf(int fd) { return fd < 0 ? Folder() : Folder(std::make_unique<Folder::State>(fd)); }

// Clears the busy flag so a kBusy from an earlier call is not reported for this one.
bool Ok(int result) {
  busy = false;
  return result == 0;
}

}  // namespace

FolderFailure LastFolderFailure() {
  // Checked before errno, since a lock held elsewhere leaves EWOULDBLOCK, which the switch would
  // report as kOther.
  if (busy) return FolderFailure::kBusy;
  switch (errno) {
    case 0: return FolderFailure::kNone;
    case ENOENT: return FolderFailure::kMissing;
    // ELOOP is what O_NOFOLLOW gives in OpenFolderBelow when a name on the way is a symbolic link.
    case ELOOP: return FolderFailure::kLink;
    case ENOTDIR: return FolderFailure::kNotFolder;
    case EEXIST: return FolderFailure::kExists;
    default: return FolderFailure::kOther;
  }
}

std::string LastFolderErrorText() { return busy ? "in use by another process" : std::strerror(errno); }

Folder OpenFolder(const std::filesystem::path& path) {
  busy = false;
  return FolderOf(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Folder OpenFolderBelow(const Folder& root, std::string_view relative) {
  busy = false;
  // A duplicate, so the result owns its own descriptor and root stays open; with an empty relative
  // this duplicate is the result.
  Folder folder = FolderOf(::dup(Fd(root)));
  std::size_t pos = 0;
  while (folder && pos < relative.size()) {
    const std::size_t slash = relative.find('/', pos);
    const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
    const std::string name(relative.substr(pos, end - pos));
    // Assigning closes the previous descriptor, and a failure empties folder, ending the loop. For
    // "a/b": pos 0 opens "a" and moves to 2, then "b" is opened and pos becomes 4.
    folder = FolderOf(::openat(Fd(folder), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    pos = end + 1;
  }
  return folder;
}

EntryKind KindOf(const Folder& folder, std::string_view relative) {
  busy = false;
  struct stat st {};
  // Any failure other than a missing name, such as a folder on the way that cannot be searched,
  // reads as kUnreadable.
  if (::fstatat(Fd(folder), std::string(relative).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? EntryKind::kMissing : EntryKind::kUnreadable;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  return S_ISDIR(st.st_mode) ? EntryKind::kFolder : EntryKind::kFile;
}

bool MakeFolder(const Folder& parent, std::string_view name) {
  return Ok(::mkdirat(Fd(parent), std::string(name).c_str(), 0755));
}

bool AddSecondName(const Folder& folder, std::string_view name, const Folder& aliasFolder, std::string_view alias) {
  return Ok(::linkat(Fd(folder), std::string(name).c_str(), Fd(aliasFolder), std::string(alias).c_str(), 0));
}

bool MoveReplacing(const Folder& from, std::string_view fromName, const Folder& to, std::string_view toName) {
  return Ok(::renameat(Fd(from), std::string(fromName).c_str(), Fd(to), std::string(toName).c_str()));
}

bool RemoveFile(const Folder& folder, std::string_view name) {
  return Ok(::unlinkat(Fd(folder), std::string(name).c_str(), 0));
}

bool RemoveEmptyFolder(const Folder& folder, std::string_view name) {
  return Ok(::unlinkat(Fd(folder), std::string(name).c_str(), AT_REMOVEDIR));
}

bool SyncFolder(const Folder& folder) { return Ok(::fsync(Fd(folder))); }

bool IsRunningProgram(const Folder&, std::string_view) { return false; }

bool LockedFile::ReadAll(std::size_t maxBytes, std::string& content) const {
  content.clear();
  char buffer[4096];
  while (content.size() <= maxBytes) {
    const ssize_t n = ::read(state_->fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; a read of 0 bytes is the end of the file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

LockedFile CreateLockedFile(const Folder& folder, std::string_view name, std::string_view content) {
  busy = false;
  // O_EXCL makes an existing name fail with EEXIST, a symbolic link included, so nothing already
  // there is opened.
  const int fd = ::openat(Fd(folder), std::string(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  LockedFile file(std::make_unique<LockedFile::State>(fd));
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure so the loop cannot spin; the descriptor closes with
    // file.
    if (n <= 0) return {};
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0 || ::flock(fd, LOCK_EX) != 0) return {};
  return file;
}

LockedFile OpenLockedFile(const Folder& folder, std::string_view name) {
  busy = false;
  const std::string path(name);
  const int fd = ::openat(Fd(folder), path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  LockedFile file(std::make_unique<LockedFile::State>(fd));
  // LOCK_NB fails at once instead of waiting; EWOULDBLOCK then marks busy, and any other errno
  // stays as the reason.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    busy = errno == EWOULDBLOCK;
    return {};
  }
  // The file may have been finished and removed between the open and the lock.
  struct stat opened {
  }, named{};
  // The descriptor and the name's current entry must be one inode on one device; otherwise the
  // file was removed or replaced after the open, and errno becomes ENOENT so it reads as kMissing.
  if (::fstat(fd, &opened) != 0 || ::fstatat(Fd(folder), path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
    errno = ENOENT;
    return {};
  }
  return file;
}

}  // namespace pavorik
