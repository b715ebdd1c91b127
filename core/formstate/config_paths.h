#pragma once
// Where the current user's own files live.
#include <string>

namespace pavorik::formstate {

// The folder of the user's program settings, UTF-8; empty when none is known. Linux:
// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config". Windows:
// the roaming application data folder (%APPDATA%).
std::string UserConfigDir();

#ifndef _WIN32
// The database of the per-user store: <config>/pavorik/user-store.sqlite3. Windows keeps
// the store in the registry instead.
std::string DefaultUserStorePath();

// The folder of autostart entries: <config>/autostart. Windows uses the Run key instead.
std::string DefaultAutostartDir();
#endif

}  // namespace pavorik::formstate
