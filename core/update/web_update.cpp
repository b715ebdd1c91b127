/*
 * Drives one update from the check to the restart. NewVersionAvailable fetches and verifies the
 * manifest and keeps it in manifest_. DownloadUpdate needs that manifest; it writes each listed
 * file under a numbered name in a fresh staging folder and checks its size and SHA-256.
 * InstallUpdate needs a completed download and hands the folder over to InstallStagedFiles. Each
 * failure leaves its sentence in lastError_ through Fail, and a new check or download first
 * discards whatever was staged before.
 */
#include "update/web_update.h"

#include "platform/utf8_path.h"
#include "update/install_journal.h"
#include "update/offered_version.h"
#include "update/staged_install.h"
#include "update/update_config.h"

namespace pavorik {

namespace fs = std::filesystem;

UpdateSettings::UpdateSettings()
    : host(PAVORIK_UPDATE_HOST),
      checkPath(PAVORIK_UPDATE_CHECK_PATH),
      wizardPath(PAVORIK_UPDATE_WIZARD_PATH),
      publicKeyHex(PAVORIK_UPDATE_PUBLIC_KEY),
      runningVersion(RunningVersion()),
      offeredVersionFile(DefaultOfferedVersionFile()) {
  fetch.caBundle = PAVORIK_UPDATE_CA_BUNDLE;
  fetch.maxBytes = kMaxManifestBytes;
  fetch.connectTimeoutMs = 10'000;
  fetch.totalTimeoutMs = 15'000;  // the check ends within 15 s, whatever the server does
}

// url_ is declared after settings_, so settings_ is already filled when WizardURL is called here.
TWebUpdate::TWebUpdate(UpdateSettings settings) : settings_(std::move(settings)), url_(settings_.WizardURL()) {}

TWebUpdate::~TWebUpdate() { DiscardDownload(); }

namespace {
// A reason from a lower layer, to be followed by our own full stop.
std::string Reason(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
  // Example: "timed out.\n" comes back as "timed out", so the caller's own full stop is not
  // doubled.
  return text;
}
}  // namespace

bool TWebUpdate::Fail(std::string error) {
  // Returns false so that callers can write return Fail(...) and error.empty() || Fail(...).
  lastError_ = std::move(error);
  return false;
}

bool TWebUpdate::NewVersionAvailable() {
  // Everything from an earlier call is cleared first. A failure then leaves no manifest and an
  // empty NewVersionInfo, which CheckForWizard reads as a failed check.
  DiscardDownload();
  manifest_.reset();
  newVersionInfo_.clear();
  lastError_.clear();
  std::string body;
  const FetchResult fetched = HttpsGetText(url_, settings_.fetch, body);
  if (!fetched.ok) return Fail("The update information could not be read: " + Reason(fetched.error) + ".");
  std::string error;
  auto manifest = ReadManifest(body, settings_.publicKeyHex, error);
  if (!manifest) return Fail("The update information was refused: " + error + ".");
  // Floored to whole seconds before it is compared with the expiry; a time equal to the expiry
  // already counts as expired.
  const auto now = std::chrono::floor<std::chrono::seconds>(settings_.wallClock());
  if (now >= manifest->expires)
    return Fail("The update information was refused: it expired at " + manifest->expiresText +
                " and this computer's clock reads " + FormatUtcTime(now) +
                ". An old copy may have been served, or the clock is wrong.");
  const auto offeredBefore = ReadOfferedVersion(settings_.offeredVersionFile);
  // A version lower than the one recorded before is refused; an equal one passes.
  if (offeredBefore && manifest->version < *offeredBefore)
    return Fail("The update information was refused: it offers version " + manifest->versionText +
                ", older than the version " + VersionNumbers(*offeredBefore) +
                " offered to this computer before. An old copy may have been served.");
  // The record only grows: it is written when there was none or when the offer is higher.
  if (!offeredBefore || manifest->version > *offeredBefore)
    WriteOfferedVersion(settings_.offeredVersionFile, manifest->version);  // without a record the check still works
  manifest_ = std::move(manifest);
  newVersionInfo_ = manifest_->versionText;
  // An offer equal to the running version still keeps the manifest and its text, but returns
  // false.
  return manifest_->version > settings_.runningVersion;
}

bool TWebUpdate::DownloadUpdate(const fs::path& programFolder, const Progress& progress) {
  DiscardDownload();
  if (!manifest_) return Fail("No update information has been read.");
  std::string why;
  staging_ = MakeStagingFolder(programFolder, why);
  if (staging_.empty())
    return Fail("The program folder " + Utf8FromPath(programFolder) + " cannot be written: " + Reason(why) + ".");
  programFolder_ = programFolder;

  const std::string base = url_.substr(0, url_.rfind('/') + 1);
  std::uint64_t total = 0, done = 0;
  for (const auto& file : manifest_->files) total += file.size;

  for (std::size_t i = 0; i < manifest_->files.size(); ++i) {
    const ManifestFile& file = manifest_->files[i];
    // Staged files are named by their index in the manifest, "0", "1" and so on, whatever their
    // paths; InstallUpdate pairs them by the same index.
    StagedFileWriter writer(staging_ / std::to_string(i));
    if (!writer.IsOpen()) {
      const std::string error =
          "The update cannot be stored in " + Utf8FromPath(programFolder) + ": " + Reason(writer.Error()) + ".";
      DiscardDownload();
      return Fail(error);
    }
    Sha256 hash;
    std::uint64_t written = 0;
    bool writeFailed = false;
    FetchOptions options = settings_.fetch;
    options.maxBytes = file.size;  // a longer file is refused while it arrives
    options.totalTimeoutMs = 0;    // big files take their time; a stalled one is still cut off
    const FetchResult fetched = HttpsGet(
        base + file.path, options,
        [&](const char* data, std::size_t size) {
          if (!writer.Write(data, size)) {
            writeFailed = true;
            return false;
          }
          hash.Update(data, size);
          written += size;
          return true;
        },
        [&](std::uint64_t received, std::uint64_t) { return !progress || progress(done + received, total); });
    // Called even after a failed fetch, so that the file is closed before DiscardDownload removes
    // the folder.
    const bool synced = writer.Finish(file.mode);

    std::string error;
    // Reasons are tried in this order, and only the first one that applies is reported.
    if (fetched.cancelled) {
      error = "The download was cancelled.";
    } else if (fetched.tooLarge) {
      error = "The downloaded file " + file.path + " is larger than announced; it was not kept.";
    } else if (!fetched.ok) {
      error = "Downloading " + file.path + " failed: " + Reason(fetched.error) + ".";
    } else if (writeFailed || !synced) {
      error = "The update cannot be stored in " + Utf8FromPath(programFolder) + ": " + Reason(writer.Error()) + ".";
    } else if (written != file.size) {
      error = "The downloaded file " + file.path + " has the wrong size; it was not kept.";
    } else if (hash.FinalHex() != file.sha256) {
      error = "The downloaded file " + file.path + " does not match its SHA-256 checksum; it was not kept.";
    }
    if (!error.empty()) {
      DiscardDownload();
      return Fail(std::move(error));
    }
    done += file.size;
    // The return value is ignored here; a cancel only counts while a file is arriving.
    if (progress) progress(done, total);
  }
  downloaded_ = true;
  return true;
}

bool TWebUpdate::InstallUpdate() {
  if (!downloaded_ || !manifest_) return Fail("No checked update is ready to install.");
  std::vector<StagedFile> files;
  for (std::size_t i = 0; i < manifest_->files.size(); ++i)
    files.push_back({std::to_string(i), manifest_->files[i].path});
  // From here on the staging folder is the install's: it must outlive this object when the
  // process ends half-way, for the next start to finish the install.
  const std::string staging = Utf8FromPath(staging_.filename());
  // Cleared before the install, so that DiscardDownload and the destructor leave the folder alone;
  // with downloaded_ false, a second call is refused.
  staging_.clear();
  downloaded_ = false;
  std::string error = InstallStagedFiles(programFolder_, staging, files, OnInstallStep);
  // An empty error means success; otherwise Fail stores the error and the expression is false.
  return error.empty() || Fail(std::move(error));
}

void TWebUpdate::DiscardDownload() {
  downloaded_ = false;
  if (staging_.empty()) return;
  std::error_code ec;
  fs::remove_all(staging_, ec);
  staging_.clear();
}

bool TWebUpdate::RestartApp() {
  // Without an OnAppRestart handler, allow stays false and the restart is refused.
  bool allow = false;
  if (OnAppRestart) OnAppRestart(allow);
  if (!allow) return Fail("The restart was not allowed.");
  if (!OnRestart || !OnRestart()) return Fail("The program could not be started again; please start it yourself.");
  return true;
}

}  // namespace pavorik
