#include "update/offered_version.h"

#include <fstream>
#include <string>

#include "formstate/config_paths.h"
#include "formstate/file_replace.h"
#include "platform/utf8_path.h"

namespace pavorik {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxRecordBytes = 64;

// The user's own folders, as the per-user store makes them: for the owner alone where the
// system has such permission bits.
bool MakeFolders(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  if (!MakeFolders(folder.parent_path())) return false;
  if (fs::create_directory(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
  return fs::is_directory(folder, ec);
}

}  // namespace

fs::path DefaultOfferedVersionFile() {
  const std::string config = formstate::UserConfigDir();
  return config.empty() ? fs::path() : PathFromUtf8(config) / "pavorik" / "update-offered-version";
}

std::string VersionNumbers(const FileVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.release) +
         "." + std::to_string(version.build);
}

std::optional<FileVersion> ReadOfferedVersion(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text(kMaxRecordBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return ParseVersion(text);
}

bool WriteOfferedVersion(const fs::path& file, const FileVersion& version) {
  if (file.empty() || !MakeFolders(file.parent_path())) return false;
  // A whole new file renamed over the old one, under a name of its own: the background
  // check and the wizard may write at the same time.
  std::string error;
  return formstate::ReplaceFileContent(Utf8FromPath(file), VersionNumbers(version) + "\n", error);
}

}  // namespace pavorik
