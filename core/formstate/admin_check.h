#pragma once
// Whether the current user may administer this computer.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>

#include <functional>
#include <optional>
#include <vector>
#endif

namespace pavorik::formstate {

// Linux: the effective user is 0, or one of the process's groups (effective and
// supplementary) is sudo, wheel or admin. Windows: the thread's token (the process's when
// the thread impersonates no one) lists the built-in Administrators group.
bool IsAdministrator();

#ifdef _WIN32
// The Windows rule on a token's group list: membership alone decides, so a group that a
// filtered token keeps for deny only still counts.
bool GroupsHoldAdministrators(const TOKEN_GROUPS& groups);
#else
// The Linux rule on given facts, so that it can be checked for any user. lookupGroup
// gives the id of a group name, or nothing when the group does not exist.
bool IsAdministratorFrom(uid_t effectiveUser, const std::vector<gid_t>& groups,
                         const std::function<std::optional<gid_t>(const char* name)>& lookupGroup);
#endif

}  // namespace pavorik::formstate
