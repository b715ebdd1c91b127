#pragma once
// Where the current user's files live: the XDG config folder and what lies in it.
#include <string>

namespace pavorik::formstate {

// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config"; empty
// when no home folder is known.
std::string UserConfigDir();

// The database of the per-user store: <config>/pavorik/user-store.sqlite3.
std::string DefaultUserStorePath();

// The folder of autostart entries: <config>/autostart.
std::string DefaultAutostartDir();

}  // namespace pavorik::formstate
