#include "update/install_recovery.h"

#include "platform/utf8_path.h"

namespace pavorik {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxJournalBytes = 1 << 20;

std::string Failed(const std::string& what) { return what + ": " + LastFolderErrorText() + "."; }

bool Exists(const Folder& folder, std::string_view name) { return KindOf(folder, name) != EntryKind::kMissing; }

// Removes the staging folder and then the record, which must go last: while it exists,
// the next start still knows what to finish. The record's lock goes first: Windows removes
// a name of a file that is still open only when it is closed, and the record's first name
// is inside the staging folder.
std::string RemoveStagingAndRecord(const fs::path& programFolder, const Folder& root, const InstallJournal& journal,
                                   LockedFile& record, const InstallStepHook& afterStaging) {
  record.Release();
  std::error_code ec;
  const fs::path staging = programFolder / PathFromUtf8(journal.staging);
  fs::remove_all(staging, ec);  // removes links, never follows them
  if (ec) return "The folder " + Utf8FromPath(staging) + " cannot be removed: " + ec.message() + ".";
  if (afterStaging) afterStaging();
  if (!RemoveFile(root, kInstallJournalName) && LastFolderFailure() != FolderFailure::kMissing)
    return Failed("The file " + Utf8FromPath(programFolder / PathFromUtf8(kInstallJournalName)) + " cannot be removed");
  SyncFolder(root);
  return {};
}

// True when every staged file has left the staging folder, that is, every new file is in
// place.
bool EveryFilePlaced(const Folder& root, const InstallJournal& journal) {
  const Folder staging = OpenFolderBelow(root, journal.staging);
  // Gone: removed at the end of an earlier finish. Unreadable: rolling back is the safe way.
  if (!staging) return LastFolderFailure() == FolderFailure::kMissing;
  for (const auto& file : journal.files)
    if (Exists(staging, file.staged)) return false;
  return true;
}

// Puts back each file the install replaced and removes each it added. Empty on success,
// else the paths that could not be restored.
std::string RestoreFiles(const Folder& root, const InstallJournal& journal) {
  const Folder staging = OpenFolderBelow(root, journal.staging);
  std::string failed;
  for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) {
    const std::string_view target = NameOf(it->path);
    const std::string backupPath = journal.BackupPath(*it);
    const std::string_view backup = NameOf(backupPath);
    const Folder folder = OpenFolderBelow(root, ParentOf(it->path));
    if (!folder) {
      if (LastFolderFailure() == FolderFailure::kMissing) continue;  // its folder was never made: nothing was placed
      failed += " " + it->path;
      continue;
    }
    const bool placed = !(staging && Exists(staging, it->staged));
    bool ok = true;
    if (it->hadOld) {
      if (Exists(folder, backup)) {
        // The backup is a second name of the old file, or, for a running program on
        // Windows, its only name once it was renamed aside.
        ok = placed || !Exists(folder, target) ? MoveReplacing(folder, backup, folder, target)
                                               : RemoveFile(folder, backup);
      }
    } else if (placed) {
      ok = RemoveFile(folder, target) || LastFolderFailure() == FolderFailure::kMissing;
    }
    if (!ok || !SyncFolder(folder)) failed += " " + it->path;
  }
  return failed;
}

}  // namespace

std::string RollBackInstall(const fs::path& programFolder, const Folder& root, const InstallJournal& journal,
                            LockedFile& record) {
  const std::string failed = RestoreFiles(root, journal);
  if (!failed.empty()) return "The previous files could not all be restored:" + failed + ".";
  for (auto it = journal.newFolders.rbegin(); it != journal.newFolders.rend(); ++it) {
    const Folder parent = OpenFolderBelow(root, ParentOf(*it));
    if (parent) RemoveEmptyFolder(parent, NameOf(*it));  // only when empty
  }
  return RemoveStagingAndRecord(programFolder, root, journal, record, {});
}

std::string CompleteInstall(const fs::path& programFolder, const Folder& root, const InstallJournal& journal,
                            LockedFile& record, const InstallStepHook& afterStep) {
  std::string error;
  bool runningBackupKept = false;
  for (const auto& file : journal.files) {
    if (!file.hadOld) continue;
    const Folder folder = OpenFolderBelow(root, ParentOf(file.path));
    const std::string backupPath = journal.BackupPath(file);
    // Windows removes no name of a program while it runs: that backup waits for the next
    // start, and the record stays to name it.
    if (folder && IsRunningProgram(folder, NameOf(backupPath))) {
      runningBackupKept = true;
      continue;
    }
    if (!folder || (!RemoveFile(folder, NameOf(backupPath)) && LastFolderFailure() != FolderFailure::kMissing)) {
      error += " " + backupPath;
      continue;
    }
    if (afterStep) afterStep();
  }
  if (!error.empty()) return "The previous files could not all be removed:" + error + ".";
  if (runningBackupKept) {
    record.Release();
    std::error_code ec;
    fs::remove_all(programFolder / PathFromUtf8(journal.staging), ec);
    return {};
  }
  return RemoveStagingAndRecord(programFolder, root, journal, record, afterStep);
}

InstallRecovery RecoverInterruptedInstall(const fs::path& programFolder) {
  InstallRecovery result;
  const std::string recordPath = Utf8FromPath(programFolder / PathFromUtf8(kInstallJournalName));
  const Folder root = OpenFolder(programFolder);
  if (!root) return result;  // no folder, no install to finish
  // The install holds this lock while it runs; a process that ends drops it.
  LockedFile record = OpenLockedFile(root, kInstallJournalName);
  if (!record) {
    const FolderFailure failure = LastFolderFailure();
    if (failure != FolderFailure::kMissing && failure != FolderFailure::kBusy)
      result.error = Failed("The record of an unfinished update, " + recordPath + ", cannot be read");
    return result;
  }
  std::string text;
  const bool readOk = record.ReadAll(kMaxJournalBytes, text);
  std::string why;
  const auto journal = readOk ? ParseInstallJournal(text, why) : std::nullopt;
  if (!journal) {
    result.error = "The record of an unfinished update, " + recordPath + ", cannot be read (" +
                   (readOk ? why : LastFolderErrorText()) + "); nothing was changed.";
    return result;
  }
  result.changed = true;
  result.error = EveryFilePlaced(root, *journal) ? CompleteInstall(programFolder, root, *journal, record, {})
                                                 : RollBackInstall(programFolder, root, *journal, record);
  return result;
}

}  // namespace pavorik
