/*
 * Fixed captions, button labels and status lines for the update wizard, and the builders of the
 * messages that carry versions, sizes and reasons.
 */
#pragma once
// The update wizard's words, shared by the Qt and the Win32 wizard.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pavorik {

inline constexpr char kWizardCaption[] = "Pavorik - web update";
inline constexpr char kWizardTitle[] = "Pavorik update";

inline constexpr char kActionDownload[] = "Download and install";
inline constexpr char kActionCheckAgain[] = "Check again";
inline constexpr char kActionTryAgain[] = "Try again";
inline constexpr char kCancelText[] = "Cancel";
inline constexpr char kCloseText[] = "Close";

inline constexpr char kCheckingText[] = "Checking whether a new version of Pavorik is available...";
inline constexpr char kCheckNotStartedText[] = "The update check could not be started.";
inline constexpr char kDownloadingText[] = "Downloading the update...";
inline constexpr char kDownloadNotStartedText[] = "The download could not be started.";
inline constexpr char kDownloadCancelledText[] = "The download was cancelled. Nothing was changed.";
inline constexpr char kInstallingText[] = "Installing the update...";

// "N bytes" below 10 KiB, "N KiB" below 10 MiB, else "N MiB".
std::string SizeText(std::uint64_t bytes);
// version and runningVersionText are shown exactly as given, and the text ends by announcing a
// restart.
std::string OfferedText(const std::string& version, const std::string& runningVersionText, std::size_t files,
                        std::uint64_t bytes);
std::string CurrentText(const std::string& runningVersionText);
// Each failure builder puts its reason after a blank line, under a fixed first sentence.
std::string CheckFailedText(const std::string& reason);
// Its first sentence says nothing was changed, so it fits only failures that happen before the
// install starts.
std::string DownloadFailedText(const std::string& reason);
std::string InstallFailedText(const std::string& reason);
// For "1.2.3" it gives "Version 1.2.3 was installed. Pavorik restarts now."
std::string InstalledText(const std::string& version);

}  // namespace pavorik
