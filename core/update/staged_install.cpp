#include "update/staged_install.h"

#include <algorithm>

#include "platform/utf8_path.h"
#include "update/folder_below.h"

namespace pavorik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnchanged = " The program was left as it was.";
constexpr std::string_view kStagedRecordName = "install";

std::string SystemError() { return LastFolderErrorText(); }

// Decides, before anything changes, which folders the install makes and which files it
// replaces. Empty on success, else why the update cannot go in.
std::string Plan(const Folder& root, const std::vector<StagedFile>& files, InstallJournal& journal) {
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
      switch (KindOf(root, folder)) {
        case EntryKind::kMissing:
          journal.newFolders.push_back(folder);
          parentExists = false;
          break;
        case EntryKind::kUnreadable: return "The folder " + folder + " cannot be read: " + SystemError() + ".";
        case EntryKind::kLink:
          return "The update's file " + file.path + " would be written through the link " + folder + ".";
        case EntryKind::kFile:
          return "The update's file " + file.path + " needs a folder where the file " + folder + " is.";
        case EntryKind::kFolder: break;
      }
    }
    if (parentExists) {
      switch (KindOf(root, file.path)) {
        case EntryKind::kFolder: return "The update's file " + file.path + " would replace a folder.";
        case EntryKind::kUnreadable: return "The file " + file.path + " cannot be read: " + SystemError() + ".";
        case EntryKind::kFile:
        case EntryKind::kLink:  // a link is replaced, not followed
          entry.hadOld = true;
          break;
        case EntryKind::kMissing: break;
      }
    }
    journal.files.push_back(std::move(entry));
  }
  return {};
}

// Writes the record inside the staging folder, locks it and only then gives it its name
// in the program folder, so that whoever finds it there finds it complete and locked.
LockedFile PlaceRecord(const fs::path& programFolder, const Folder& root, const Folder& staging,
                       const InstallJournal& journal, std::string& error) {
  LockedFile record = CreateLockedFile(staging, kStagedRecordName, FormatInstallJournal(journal));
  if (!record) {
    error = "The install record cannot be written: " + SystemError() + ".";
    return {};
  }
  const bool placed = AddSecondName(staging, kStagedRecordName, root, kInstallJournalName);
  if (!placed && LastFolderFailure() == FolderFailure::kExists) {
    error = "Another update is being installed into " + Utf8FromPath(programFolder) + ".";
    return {};
  }
  if (!placed || !SyncFolder(root)) {
    error = "The install record cannot be written: " + SystemError() + ".";
    if (placed) RemoveFile(root, kInstallJournalName);
    return {};
  }
  return record;
}

// Gives the file it replaces its backup name. A running program on Windows is renamed
// aside: Windows can neither replace it nor remove a name of it while it runs.
bool KeepBackup(const Folder& folder, std::string_view target, std::string_view backup) {
  return IsRunningProgram(folder, target) ? MoveReplacing(folder, target, folder, backup)
                                          : AddSecondName(folder, target, folder, backup);
}

// Makes the new folders and moves each file in. Empty on success, else why.
std::string PlaceFiles(const Folder& root, const Folder& staging, const InstallJournal& journal,
                       const InstallStepHook& afterStep) {
  for (const auto& folder : journal.newFolders) {
    const Folder parent = OpenFolderBelow(root, ParentOf(folder));
    if (!parent || !MakeFolder(parent, NameOf(folder)) || !SyncFolder(parent))
      return "The folder " + folder + " cannot be made: " + SystemError() + ".";
    if (afterStep) afterStep();
  }
  for (const auto& file : journal.files) {
    const Folder folder = OpenFolderBelow(root, ParentOf(file.path));
    if (!folder) {
      return LastFolderFailure() == FolderFailure::kLink
                 ? "The update's file " + file.path + " would be written through a link."
                 : "The folder of " + file.path + " cannot be opened: " + SystemError() + ".";
    }
    const std::string_view target = NameOf(file.path);
    if (file.hadOld) {
      const std::string backup = journal.BackupPath(file);
      if (!KeepBackup(folder, target, NameOf(backup)) || !SyncFolder(folder))
        return "The file " + file.path + " cannot be kept as a backup: " + SystemError() + ".";
      if (afterStep) afterStep();
    }
    if (!MoveReplacing(staging, file.staged, folder, target))
      return "The file " + file.path + " cannot be put in place: " + SystemError() + ".";
    if (afterStep) afterStep();
  }
  // Every rename must be on disk before the backups go.
  if (!SyncFolder(staging)) return "The update cannot be stored: " + SystemError() + ".";
  for (const auto& file : journal.files) {
    const Folder folder = OpenFolderBelow(root, ParentOf(file.path));
    if (!folder || !SyncFolder(folder)) return "The update cannot be stored: " + SystemError() + ".";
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
  const Folder root = OpenFolder(programFolder);
  Folder stagingFolder = root ? OpenFolderBelow(root, staging) : Folder();
  if (error.empty() && !stagingFolder)
    error = "The program folder " + Utf8FromPath(programFolder) + " cannot be opened: " + SystemError() + ".";
  if (error.empty()) error = Plan(root, files, journal);
  LockedFile record;
  if (error.empty()) record = PlaceRecord(programFolder, root, stagingFolder, journal, error);
  if (!record) {
    stagingFolder = Folder();  // Windows removes no folder that is held open
    std::error_code ec;
    fs::remove_all(programFolder / PathFromUtf8(staging), ec);
    return error + kUnchanged;
  }
  if (afterStep) afterStep();

  error = PlaceFiles(root, stagingFolder, journal, afterStep);
  stagingFolder = Folder();  // the staging folder goes at the end, and Windows removes no folder held open
  if (!error.empty()) {
    const std::string restore = RollBackInstall(programFolder, root, journal, record);
    return error + (restore.empty() ? kUnchanged : " " + restore);
  }
  // The new set is in place; a failure from here on only leaves backups, which the next
  // start removes.
  CompleteInstall(programFolder, root, journal, record, afterStep);
  return {};
}

}  // namespace pavorik
