/*
 * Sets a damaged file aside by renaming it under a UTC time-stamped name. The rename never
 * replaces an existing file.
 */
#include "formstate/damaged_file.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

namespace pavorik::formstate {

bool SetDamagedFileAside(const std::string& path, const struct stat& found, std::time_t now, std::string& error) {
  struct stat current {};
  if (::stat(path.c_str(), &current) != 0) {
    // The file is already gone, so path is free for a fresh one.
    if (errno == ENOENT) return true;
    error = "cannot reach " + path + ": " + std::strerror(errno);
    return false;
  }
  // Device and inode differ when another process already replaced the file, so path is free and
  // nothing is renamed.
  if (current.st_dev != found.st_dev || current.st_ino != found.st_ino) return true;

  std::tm utc{};
  char stamp[32] = "";
  if (::gmtime_r(&now, &utc) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path + ".damaged-" + stamp;
  constexpr int kMostPerSecond = 100;
  // Tries base, then base-2 up to base-100; RENAME_NOREPLACE fails with EEXIST on a taken name
  // instead of overwriting it, and any other error stops the loop.
  for (int n = 1; n <= kMostPerSecond; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST) {
      error = "cannot set " + path + " aside: " + std::strerror(errno);
      return false;
    }
  }
  error = "cannot set " + path + " aside: " + base + " and the next names are taken";
  return false;
}

}  // namespace pavorik::formstate
