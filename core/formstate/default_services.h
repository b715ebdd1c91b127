#pragma once
// The platform's own per-user store and logon start, for a component given none.
#include <memory>

#include "formstate/autostart.h"
#include "formstate/user_store.h"

namespace pavorik::formstate {

// Linux: the SQLite store under the XDG config folder, all of a process's stores sharing
// one wait for a database that another program holds. Windows: the registry of the
// current user.
std::shared_ptr<TUserStore> MakeDefaultUserStore();

// Linux: XDG autostart entries. Windows: the current user's Run key.
std::shared_ptr<TAutostart> MakeDefaultAutostart();

}  // namespace pavorik::formstate
