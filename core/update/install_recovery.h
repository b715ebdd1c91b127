#pragma once
// Ending an install from its record (install_journal.h): the install itself does it when
// it finishes or fails, and the program does it at start for an install that was ended
// half-way. Until every new file is in place the old set is restored; once they all are,
// the new set is completed. Either way the program file is never missing for long: at
// most between renaming a running program aside and putting the new one in its place,
// which only Windows needs.
#include <filesystem>
#include <functional>
#include <string>

#include "update/folder_below.h"
#include "update/install_journal.h"

namespace pavorik {

// Called after each step that changes the program folder; tests end the install there.
using InstallStepHook = std::function<void()>;

struct InstallRecovery {
  bool changed = false;  // an unfinished install was rolled back or completed
  std::string error;     // a sentence for the user; empty when all went well
};

// At program start: finishes an install that a previous run left unfinished. Leaves alone
// an install that another process is still running.
InstallRecovery RecoverInterruptedInstall(const std::filesystem::path& programFolder);

// Puts back the files the install replaced and removes what it added, then the staging
// folder and the record, whose lock is given up first. Empty on success; otherwise why,
// and the record stays for the next start.
std::string RollBackInstall(const std::filesystem::path& programFolder, const Folder& root,
                            const InstallJournal& journal, LockedFile& record);

// Every new file is in place: removes the backups, the staging folder and the record,
// whose lock is given up first. A backup of the running program that the system will not
// remove (Windows) is left with the record for the next start. Empty on success;
// otherwise why, and the record stays for the next start.
std::string CompleteInstall(const std::filesystem::path& programFolder, const Folder& root,
                            const InstallJournal& journal, LockedFile& record, const InstallStepHook& afterStep);

}  // namespace pavorik
