#pragma once
// The install's record of what it is about to do, kept in the program folder while the
// update's files are moved into place. It is complete and on disk before the first file
// is touched, so that an install ended at any moment (power loss, kill -9) can be rolled
// back or completed from the folder alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavorik {

// Its name in the program folder.
inline constexpr std::string_view kInstallJournalName = ".pavorik-install";
// The staging folder of a download: this prefix and six letters or digits.
inline constexpr std::string_view kStagingPrefix = ".pavorik-update-";

struct InstallJournal {
  struct File {
    std::string staged;   // its name in the staging folder
    std::string path;     // relative to the program folder
    bool hadOld = false;  // the file it replaces is kept as a backup until the install ends
  };

  std::string staging;                  // the staging folder's name in the program folder
  std::vector<std::string> newFolders;  // folders the install makes, each after its parent
  std::vector<File> files;              // in the order they are put in place

  // Where the replaced file is kept: beside it, named after the staging folder.
  std::string BackupPath(const File& file) const;
};

std::string FormatInstallJournal(const InstallJournal& journal);
// Nothing when the text is not a complete record of safe names; error then says why.
std::optional<InstallJournal> ParseInstallJournal(std::string_view text, std::string& error);

}  // namespace pavorik
