#include "update/install_recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "update/folder_below.h"

namespace pavorik {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxJournalBytes = 1 << 20;

bool Exists(int folderFd, std::string_view name) {
  struct stat st {};
  return ::fstatat(folderFd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno) + "."; }

// Removes the staging folder and then the record, which must go last: while it exists,
// the next start still knows what to finish.
std::string RemoveStagingAndRecord(const fs::path& programFolder, int rootFd, const InstallJournal& journal,
                                   const InstallStepHook& afterStaging) {
  std::error_code ec;
  fs::remove_all(programFolder / journal.staging, ec);  // removes links, never follows them
  if (ec)
    return "The folder " + (programFolder / journal.staging).string() + " cannot be removed: " + ec.message() + ".";
  if (afterStaging) afterStaging();
  if (::unlinkat(rootFd, std::string(kInstallJournalName).c_str(), 0) != 0 && errno != ENOENT)
    return Failed("The file " + (programFolder / kInstallJournalName).string() + " cannot be removed");
  SyncFolder(rootFd);
  return {};
}

std::string ReadAll(int fd, bool& ok) {
  std::string text;
  char buffer[4096];
  ok = true;
  while (text.size() <= kMaxJournalBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// True when every staged file has left the staging folder, that is, every new file is in
// place.
bool EveryFilePlaced(int rootFd, const InstallJournal& journal) {
  const UniqueFd staging = OpenFolderBelow(rootFd, journal.staging);
  // Gone: removed at the end of an earlier finish. Unreadable: rolling back is the safe way.
  if (!staging) return errno == ENOENT;
  for (const auto& file : journal.files)
    if (Exists(staging.get(), file.staged)) return false;
  return true;
}

}  // namespace

std::string RollBackInstall(const fs::path& programFolder, int rootFd, const InstallJournal& journal) {
  const UniqueFd staging = OpenFolderBelow(rootFd, journal.staging);
  std::string error;
  for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) {
    const std::string target(NameOf(it->path));
    const std::string backup(NameOf(journal.BackupPath(*it)));
    const UniqueFd folder = OpenFolderBelow(rootFd, ParentOf(it->path));
    if (!folder) {
      if (errno == ENOENT) continue;  // its folder was never made: nothing of it was placed
      error += " " + it->path;
      continue;
    }
    const bool placed = !(staging && Exists(staging.get(), it->staged));
    bool ok = true;
    if (it->hadOld) {
      if (Exists(folder.get(), backup)) {
        // Before the new file came the backup was a second name of the old file.
        ok = placed ? ::renameat(folder.get(), backup.c_str(), folder.get(), target.c_str()) == 0
                    : ::unlinkat(folder.get(), backup.c_str(), 0) == 0;
      }
    } else if (placed) {
      ok = ::unlinkat(folder.get(), target.c_str(), 0) == 0 || errno == ENOENT;
    }
    if (!ok || !SyncFolder(folder.get())) error += " " + it->path;
  }
  if (!error.empty()) return "The previous files could not all be restored:" + error + ".";
  for (auto it = journal.newFolders.rbegin(); it != journal.newFolders.rend(); ++it) {
    const UniqueFd parent = OpenFolderBelow(rootFd, ParentOf(*it));
    if (parent) ::unlinkat(parent.get(), std::string(NameOf(*it)).c_str(), AT_REMOVEDIR);  // only when empty
  }
  return RemoveStagingAndRecord(programFolder, rootFd, journal, {});
}

std::string CompleteInstall(const fs::path& programFolder, int rootFd, const InstallJournal& journal,
                            const InstallStepHook& afterStep) {
  std::string error;
  for (const auto& file : journal.files) {
    if (!file.hadOld) continue;
    const UniqueFd folder = OpenFolderBelow(rootFd, ParentOf(file.path));
    const std::string backup(NameOf(journal.BackupPath(file)));
    if (!folder || (::unlinkat(folder.get(), backup.c_str(), 0) != 0 && errno != ENOENT)) {
      error += " " + journal.BackupPath(file);
      continue;
    }
    if (afterStep) afterStep();
  }
  if (!error.empty()) return "The previous files could not all be removed:" + error + ".";
  return RemoveStagingAndRecord(programFolder, rootFd, journal, afterStep);
}

InstallRecovery RecoverInterruptedInstall(const fs::path& programFolder) {
  InstallRecovery result;
  const std::string recordPath = (programFolder / kInstallJournalName).string();
  const UniqueFd root = OpenFolder(programFolder.string());
  if (!root) return result;  // no folder, no install to finish
  const UniqueFd record(
      ::openat(root.get(), std::string(kInstallJournalName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!record) {
    if (errno != ENOENT)
      result.error = Failed("The record of an unfinished update, " + recordPath + ", cannot be read");
    return result;
  }
  // The install holds this lock while it runs; a process that ends drops it.
  if (::flock(record.get(), LOCK_EX | LOCK_NB) != 0) return result;
  // The record may have been finished and removed between the open and the lock.
  struct stat opened {
  }, named{};
  if (::fstat(record.get(), &opened) != 0 ||
      ::fstatat(root.get(), std::string(kInstallJournalName).c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      opened.st_ino != named.st_ino || opened.st_dev != named.st_dev)
    return result;

  bool readOk = false;
  const std::string text = ReadAll(record.get(), readOk);
  std::string why;
  const auto journal = readOk ? ParseInstallJournal(text, why) : std::nullopt;
  if (!journal) {
    result.error = "The record of an unfinished update, " + recordPath + ", cannot be read (" +
                   (readOk ? why : std::string(std::strerror(errno))) + "); nothing was changed.";
    return result;
  }
  result.changed = true;
  result.error = EveryFilePlaced(root.get(), *journal) ? CompleteInstall(programFolder, root.get(), *journal, {})
                                                       : RollBackInstall(programFolder, root.get(), *journal);
  return result;
}

}  // namespace pavorik
