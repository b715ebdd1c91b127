#include "update/offered_version.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "formstate/config_paths.h"

namespace pavorik {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxRecordBytes = 64;

// The user's own folders, as the per-user store makes them.
bool MakeFolders(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  return MakeFolders(folder.parent_path()) && (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
}

}  // namespace

fs::path DefaultOfferedVersionFile() {
  const std::string config = formstate::UserConfigDir();
  return config.empty() ? fs::path() : fs::path(config) / "pavorik" / "update-offered-version";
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
  const std::string text = VersionNumbers(version) + "\n";
  // A name of its own: the background check and the wizard may write at the same time.
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (written && ::rename(temporary.c_str(), file.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace pavorik
