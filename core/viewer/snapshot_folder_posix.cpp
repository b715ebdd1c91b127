/*
 * Picks where snapshots go on POSIX: the executable's folder when access() grants write and
 * search, else a "Pavorik" folder in the pictures folder found as xdg-user-dir does, else the
 * executable's folder anyway. The home folder comes from an absolute HOME, else from the password
 * database; without a home, no pictures folder is known.
 */
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "viewer/snapshot_folder.h"

namespace pavorik {
namespace {

std::filesystem::path HomeFolder(const EnvLookup& env) {
  if (const char* home = env("HOME"); home != nullptr && home[0] == '/') return home;
  // This buffer holds the passwd strings; if it is too small, getpwuid_r fails and no home is
  // found.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: "$HOME/..." or an absolute
// path in double quotes; anything else counts as not set.
std::filesystem::path PicturesEntry(const std::filesystem::path& file, const std::filesystem::path& home) {
  std::ifstream in(file);
  std::string line;
  std::filesystem::path found;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    // Leading blanks are allowed, and commented-out lines never match.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const std::size_t open = start + key.size();
    const std::size_t close = line.find('"', open);
    if (close == std::string::npos) continue;
    const std::string value = line.substr(open, close - open);
    // The last assignment wins, as when the shell sources the file.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      found = home.string() + value.substr(5);
    else if (!value.empty() && value[0] == '/')
      found = value;
  }
  return found;
}

}  // namespace

std::filesystem::path UserPicturesFolder(const EnvLookup& env) {
  const std::filesystem::path home = HomeFolder(env);
  if (home.empty()) return {};
  const char* configHome = env("XDG_CONFIG_HOME");
  // A relative or unset XDG_CONFIG_HOME falls back to ~/.config.
  const std::filesystem::path config =
      configHome != nullptr && configHome[0] == '/' ? std::filesystem::path(configHome) : home / ".config";
  const std::filesystem::path pictures = PicturesEntry(config / "user-dirs.dirs", home);
  return pictures.empty() ? home : pictures;
}

std::filesystem::path SnapshotFolder(const std::filesystem::path& exeFolder, const EnvLookup& env) {
  // Creating a file in a directory needs both write and search permission on it.
  if (::access(exeFolder.c_str(), W_OK | X_OK) == 0) return exeFolder;
  const std::filesystem::path pictures = UserPicturesFolder(env);
  return pictures.empty() ? exeFolder : pictures / "Pavorik";
}

}  // namespace pavorik
