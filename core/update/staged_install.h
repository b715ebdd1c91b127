#pragma once
// Moves the checked files of a download from their staging folder into the program folder.
// The record of the install is on disk before the first file is touched; each replaced file
// keeps a second name as its backup while the new one is renamed over it, so the program
// file is there at every moment. Nothing is written through a link: a link on the way to a
// file is refused, a file that is a link is replaced.
#include <filesystem>
#include <string>
#include <vector>

#include "update/install_recovery.h"

namespace pavorik {

struct StagedFile {
  std::string staged;  // its name in the staging folder
  std::string path;    // where it goes, relative to the program folder
};

// The staging folder is the install's from here on: it is gone when this returns, or, if
// the process ends on the way, when the next start has finished the install. Empty on
// success; otherwise a sentence for the user.
std::string InstallStagedFiles(const std::filesystem::path& programFolder, const std::string& staging,
                               const std::vector<StagedFile>& files, const InstallStepHook& afterStep);

}  // namespace pavorik
