#pragma once
// Whether the current user may administer this computer.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <vector>

namespace pavorik::formstate {

// Linux: the effective user is 0, or one of the process's groups (effective and
// supplementary) is sudo, wheel or admin. Windows: the token check.
bool IsAdministrator();

// The rule above on given facts, so that it can be checked for any user. lookupGroup
// gives the id of a group name, or nothing when the group does not exist.
bool IsAdministratorFrom(uid_t effectiveUser, const std::vector<gid_t>& groups,
                         const std::function<std::optional<gid_t>(const char* name)>& lookupGroup);

}  // namespace pavorik::formstate
