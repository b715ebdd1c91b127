#pragma once
// Where snapshot files go. Beside the program when its folder can be written, so a
// program run from its own folder keeps its files there; a program installed into a
// system folder saves into the user's pictures folder instead.
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace pavorik {

// Reads one environment variable; null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;
// The process's own environment.
inline const char* SystemEnv(const char* name) { return std::getenv(name); }

// The user's pictures folder. On Linux as `xdg-user-dir PICTURES` names it:
// XDG_PICTURES_DIR of user-dirs.dirs in $XDG_CONFIG_HOME (or ~/.config), else the home
// folder, read through env. On Windows the shell's Pictures folder (env is not read).
// Empty when none is known.
std::filesystem::path UserPicturesFolder(const EnvLookup& env = SystemEnv);

// exeFolder when it is a folder this process may write into, else the pictures folder's
// "Pavorik" subfolder (which may not exist yet).
std::filesystem::path SnapshotFolder(const std::filesystem::path& exeFolder, const EnvLookup& env = SystemEnv);

}  // namespace pavorik
