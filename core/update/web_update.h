#pragma once
// TWebUpdate: the update component. It reads the signed manifest at URL and tells whether
// it offers a newer version; the wizard also has it download the update's files into a
// staging folder beside the program, check each one's size and SHA-256, move them into
// place and restart the program. Blocking calls; one thread at a time per object.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update/https_fetch.h"
#include "update/manifest.h"
#include "update/staging_files.h"
#include "update/version.h"

namespace pavorik {

struct UpdateSettings {
  // The build's settings (CMake cache: PAVORIK_UPDATE_*), the compiled-in version.
  UpdateSettings();

  std::string host;          // host name, optionally with ":port"
  std::string checkPath;     // the background check's manifest
  std::string wizardPath;    // the wizard's manifest
  std::string publicKeyHex;  // ECDSA P-256, the uncompressed point in 130 hex digits
  FetchOptions fetch;        // for the manifest; fetch.caBundle also serves the downloads
  FileVersion runningVersion;
  // The user's record of the highest version offered so far (offered_version.h); empty
  // keeps no record.
  std::filesystem::path offeredVersionFile;
  // The time a manifest's expiry is compared with.
  std::function<std::chrono::system_clock::time_point()> wallClock = [] { return std::chrono::system_clock::now(); };

  std::string CheckURL() const { return "https://" + host + checkPath; }
  std::string WizardURL() const { return "https://" + host + wizardPath; }
};

// Settings that name no server: a check fails at once, without any traffic. Tests and
// the loopback demo use them, so that nothing leaves the machine.
inline UpdateSettings UpdateSettingsWithoutServer() {
  UpdateSettings settings;
  settings.host.clear();
  return settings;
}

class TWebUpdate {
 public:
  // Called during a download: bytes received of all files so far and in all; returning
  // false cancels.
  using Progress = std::function<bool(std::uint64_t received, std::uint64_t total)>;

  explicit TWebUpdate(UpdateSettings settings = {});
  ~TWebUpdate();  // discards a download not installed
  TWebUpdate(const TWebUpdate&) = delete;
  TWebUpdate& operator=(const TWebUpdate&) = delete;

  const std::string& URL() const { return url_; }
  void SetURL(std::string url) { url_ = std::move(url); }

  // Fetches the manifest at URL and checks its signature and expiry, and that it offers no
  // less than this computer has been offered before. True only when it announces a version
  // newer than the running one. Forgets an earlier manifest and download.
  bool NewVersionAvailable();
  // The version text the manifest announces; empty when no manifest was read.
  const std::string& NewVersionInfo() const { return newVersionInfo_; }
  const std::optional<Manifest>& manifest() const { return manifest_; }
  // The reason of the last failure, a sentence for the user.
  const std::string& LastError() const { return lastError_; }

  // Downloads every file of the manifest into a fresh staging folder inside programFolder
  // and checks its size and SHA-256. On any failure nothing is kept.
  bool DownloadUpdate(const std::filesystem::path& programFolder, const Progress& progress = {});
  bool Downloaded() const { return downloaded_; }
  // Moves the checked files into the program folder. The files they replace are kept
  // until every new file is in place; on failure the old ones are put back. Should the
  // process end half-way, RecoverInterruptedInstall at the next start finishes the job.
  bool InstallUpdate();
  // Removes a staged download.
  void DiscardDownload();

  // Asks OnAppRestart, then OnRestart starts the program anew. False when not allowed or
  // not started.
  bool RestartApp();
  std::function<void(bool& Allow)> OnAppRestart;
  std::function<bool()> OnRestart;
  // Called after each step of InstallUpdate that changes the program folder.
  std::function<void()> OnInstallStep;

 private:
  bool Fail(std::string error);

  UpdateSettings settings_;
  std::string url_;
  std::string newVersionInfo_;
  std::optional<Manifest> manifest_;
  std::string lastError_;
  std::filesystem::path programFolder_;
  std::filesystem::path staging_;  // empty when nothing is staged
  bool downloaded_ = false;
};

}  // namespace pavorik
