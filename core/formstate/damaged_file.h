#pragma once
// Keeping a damaged file for the user to look at while the program starts a fresh one.
#include <sys/stat.h>

#include <ctime>
#include <string>

namespace pavorik::formstate {

// Renames the file at path to <path>.damaged-<UTC time as 20261213T105733Z>, with -2, -3, ...
// added when that name is taken: an earlier one is never overwritten. found is what stat
// gave for the file judged damaged; when path no longer names that file (another process
// set it aside first), nothing is renamed. True when path is free for a fresh file;
// false, with the reason in error, when the damaged file stays where it is.
bool SetDamagedFileAside(const std::string& path, const struct stat& found, std::time_t now, std::string& error);

}  // namespace pavorik::formstate
