#include "update/staged_install.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "update/folder_below.h"

namespace pavorik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnchanged = " The program was left as it was.";
constexpr const char* kStagedRecordName = "install";

std::string SystemError() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Decides, before anything changes, which folders the install makes and which files it
// replaces. Empty on success, else why the update cannot go in.
std::string Plan(int rootFd, const std::vector<StagedFile>& files, InstallJournal& journal) {
  for (const auto& file : files) {
    InstallJournal::File entry{file.staged, file.path, false};
    bool parentExists = true;
    const std::string_view parent = ParentOf(file.path);
    for (std::size_t slash = 0; slash != std::string_view::npos && !parent.empty();) {
      slash = parent.find('/', slash + 1);
      const std::string folder(parent.substr(0, slash));
      if (std::find(journal.newFolders.begin(), journal.newFolders.end(), folder) != journal.newFolders.end()) {
        parentExists = false;
        continue;
      }
      struct stat st {};
      if (::fstatat(rootFd, folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return "The folder " + folder + " cannot be read: " + SystemError() + ".";
        journal.newFolders.push_back(folder);
        parentExists = false;
      } else if (S_ISLNK(st.st_mode)) {
        return "The update's file " + file.path + " would be written through the link " + folder + ".";
      } else if (!S_ISDIR(st.st_mode)) {
        return "The update's file " + file.path + " needs a folder where the file " + folder + " is.";
      }
    }
    struct stat st {};
    if (parentExists && ::fstatat(rootFd, file.path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(st.st_mode)) return "The update's file " + file.path + " would replace a folder.";
      entry.hadOld = true;  // a file, or a link that is replaced, not followed
    } else if (parentExists && errno != ENOENT) {
      return "The file " + file.path + " cannot be read: " + SystemError() + ".";
    }
    journal.files.push_back(std::move(entry));
  }
  return {};
}

// Writes the record inside the staging folder, locks it and only then gives it its name
// in the program folder, so that whoever finds it there finds it complete and locked.
std::optional<UniqueFd> PlaceRecord(const fs::path& programFolder, int rootFd, int stagingFd,
                                    const InstallJournal& journal, std::string& error) {
  UniqueFd record(::openat(stagingFd, kStagedRecordName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!record || !WriteAll(record.get(), FormatInstallJournal(journal)) || ::fsync(record.get()) != 0 ||
      ::flock(record.get(), LOCK_EX) != 0) {
    error = "The install record cannot be written: " + SystemError() + ".";
    return std::nullopt;
  }
  const std::string name(kInstallJournalName);
  const bool placed = ::linkat(stagingFd, kStagedRecordName, rootFd, name.c_str(), 0) == 0;
  if (!placed && errno == EEXIST) {
    error = "Another update is being installed into " + programFolder.string() + ".";
    return std::nullopt;
  }
  if (!placed || !SyncFolder(rootFd)) {
    error = "The install record cannot be written: " + SystemError() + ".";
    if (placed) ::unlinkat(rootFd, name.c_str(), 0);
    return std::nullopt;
  }
  return record;
}

// Makes the new folders and moves each file in. Empty on success, else why.
std::string PlaceFiles(int rootFd, int stagingFd, const InstallJournal& journal, const InstallStepHook& afterStep) {
  for (const auto& folder : journal.newFolders) {
    const UniqueFd parent = OpenFolderBelow(rootFd, ParentOf(folder));
    if (!parent || ::mkdirat(parent.get(), std::string(NameOf(folder)).c_str(), 0755) != 0 || !SyncFolder(parent.get()))
      return "The folder " + folder + " cannot be made: " + SystemError() + ".";
    if (afterStep) afterStep();
  }
  for (const auto& file : journal.files) {
    const UniqueFd folder = OpenFolderBelow(rootFd, ParentOf(file.path));
    if (!folder) {
      return errno == ELOOP ? "The update's file " + file.path + " would be written through a link."
                            : "The folder of " + file.path + " cannot be opened: " + SystemError() + ".";
    }
    const std::string target(NameOf(file.path));
    if (file.hadOld) {
      const std::string backup(NameOf(journal.BackupPath(file)));
      if (::linkat(folder.get(), target.c_str(), folder.get(), backup.c_str(), 0) != 0 || !SyncFolder(folder.get()))
        return "The file " + file.path + " cannot be kept as a backup: " + SystemError() + ".";
      if (afterStep) afterStep();
    }
    if (::renameat(stagingFd, file.staged.c_str(), folder.get(), target.c_str()) != 0)
      return "The file " + file.path + " cannot be put in place: " + SystemError() + ".";
    if (afterStep) afterStep();
  }
  // Every rename must be on disk before the backups go.
  if (!SyncFolder(stagingFd)) return "The update cannot be stored: " + SystemError() + ".";
  for (const auto& file : journal.files) {
    const UniqueFd folder = OpenFolderBelow(rootFd, ParentOf(file.path));
    if (!folder || !SyncFolder(folder.get())) return "The update cannot be stored: " + SystemError() + ".";
  }
  return {};
}

}  // namespace

std::string InstallStagedFiles(const fs::path& programFolder, const std::string& staging,
                               const std::vector<StagedFile>& files, const InstallStepHook& afterStep) {
  InstallJournal journal;
  journal.staging = staging;
  // An install that a run left unfinished is finished first: the plan must see the folder
  // as that leaves it.
  std::string error = RecoverInterruptedInstall(programFolder).error;
  const UniqueFd root = OpenFolder(programFolder.string());
  const UniqueFd stagingFolder = root ? OpenFolderBelow(root.get(), staging) : UniqueFd();
  if (error.empty() && !stagingFolder)
    error = "The program folder " + programFolder.string() + " cannot be opened: " + SystemError() + ".";
  if (error.empty()) error = Plan(root.get(), files, journal);
  std::optional<UniqueFd> record;
  if (error.empty()) record = PlaceRecord(programFolder, root.get(), stagingFolder.get(), journal, error);
  if (!record) {
    std::error_code ec;
    fs::remove_all(programFolder / staging, ec);
    return error + kUnchanged;
  }
  if (afterStep) afterStep();

  error = PlaceFiles(root.get(), stagingFolder.get(), journal, afterStep);
  if (!error.empty()) {
    const std::string restore = RollBackInstall(programFolder, root.get(), journal);
    return error + (restore.empty() ? kUnchanged : " " + restore);
  }
  // The new set is in place; a failure from here on only leaves backups, which the next
  // start removes.
  CompleteInstall(programFolder, root.get(), journal, afterStep);
  return {};
}

}  // namespace pavorik
