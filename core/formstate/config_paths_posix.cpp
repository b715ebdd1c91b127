/*
 * Finds the user's config folder on Linux from XDG_CONFIG_HOME, then HOME, then the password entry
 * of the effective user, and builds the store and autostart paths under it.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "formstate/config_paths.h"

namespace pavorik::formstate {

std::string UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are invalid by the XDG rules and would depend on the working folder.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  std::string home;
  // A relative HOME is passed over in favour of the password entry.
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return {};
  return home + "/.config";
}

std::string DefaultUserStorePath() {
  std::string dir = UserConfigDir();
  // An unknown folder gives an empty path, not one under the root such as
  // /pavorik/user-store.sqlite3.
  return dir.empty() ? std::string() : dir + "/pavorik/user-store.sqlite3";
}

std::string DefaultAutostartDir() {
  std::string dir = UserConfigDir();
  return dir.empty() ? std::string() : dir + "/autostart";
}

}  // namespace pavorik::formstate
