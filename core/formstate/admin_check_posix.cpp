/*
 * Decides on Linux whether the process's user may administer the computer. IsAdministrator gathers
 * the effective user, its groups and a lookup of group names by getgrnam_r, and
 * IsAdministratorFrom applies the rule to them, so the rule can also be checked on given facts.
 */
#include <grp.h>
#include <unistd.h>

#include <algorithm>

#include "formstate/admin_check.h"

namespace pavorik::formstate {

bool IsAdministratorFrom(uid_t effectiveUser, const std::vector<gid_t>& groups,
                         const std::function<std::optional<gid_t>(const char* name)>& lookupGroup) {
  // Root decides at once, before any group is looked up.
  if (effectiveUser == 0) return true;
  for (const char* name : {"sudo", "wheel", "admin"}) {
    std::optional<gid_t> id = lookupGroup(name);
    if (id && std::find(groups.begin(), groups.end(), *id) != groups.end()) return true;
  }
  return false;
}

bool IsAdministrator() {
  std::vector<gid_t> groups;
  // A first call with size 0 gives the count; the second fills the list, and a failed or shorter
  // result shrinks it.
  int count = ::getgroups(0, nullptr);
  if (count > 0) {
    groups.resize(static_cast<std::size_t>(count));
    count = ::getgroups(count, groups.data());
    groups.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  }
  // getgroups need not list the effective group, so it is added here.
  groups.push_back(::getegid());
  auto lookup = [](const char* name) -> std::optional<gid_t> {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    // Any lookup error counts the same as a group that does not exist.
    if (::getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
    return found->gr_gid;
  };
  return IsAdministratorFrom(::geteuid(), groups, lookup);
}

}  // namespace pavorik::formstate
