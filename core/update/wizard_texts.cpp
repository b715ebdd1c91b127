/*
 * Builds the wizard's messages by joining fixed sentences with the versions, counts and reasons
 * the caller gives.
 */
#include "update/wizard_texts.h"

namespace pavorik {

std::string SizeText(std::uint64_t bytes) {
  // Integer steps: 10239 gives "10239 bytes", 10240 gives "10 KiB", 15000 gives "14 KiB" because
  // the division truncates, and 10485760 gives "10 MiB".
  if (bytes < 10 * 1024) return std::to_string(bytes) + " bytes";
  if (bytes < 10 * 1024 * 1024) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

std::string OfferedText(const std::string& version, const std::string& runningVersionText, std::size_t files,
                        std::uint64_t bytes) {
  // files and bytes arrive as CheckForWizard passes them: the manifest's file count and its summed
  // sizes.
  return "Version " + version + " of Pavorik is available (you have " + runningVersionText + ").\n\n" +
         std::to_string(files) + " file(s), " + SizeText(bytes) +
         " in all, will be downloaded and checked before they replace the program's files. Pavorik restarts "
         "afterwards.";
}

std::string CurrentText(const std::string& runningVersionText) {
  return "This is the current version of Pavorik (" + runningVersionText + ").\nNo update is needed.";
}

// The reason follows a blank line, as in the other failure texts.
std::string CheckFailedText(const std::string& reason) { return "The update check failed.\n\n" + reason; }

std::string DownloadFailedText(const std::string& reason) {
  return "The update could not be downloaded. Nothing was changed.\n\n" + reason;
}

std::string InstallFailedText(const std::string& reason) { return "The update could not be installed.\n\n" + reason; }

std::string InstalledText(const std::string& version) {
  return "Version " + version + " was installed. Pavorik restarts now.";
}

}  // namespace pavorik
