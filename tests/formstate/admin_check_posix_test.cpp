/*
 * Checks the administrator test two ways: IsAdministratorFrom with a uid, a list of group ids and
 * a name-to-id lookup built from a fixed map, and IsAdministrator on the real process, which only
 * runs when the test itself runs as root.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "formstate/admin_check.h"

namespace pavorik::formstate {
namespace {

TEST(AdminCheckTest, RootOrAnAdministratorGroup) {
  const std::map<std::string, gid_t> system = {{"sudo", 27}, {"wheel", 10}, {"users", 100}};
  // The lookup answers nullopt for any name not in the map, so a group id such as 4242 matches no
  // administrator group and the user is not one.
  auto lookup = [&](const char* name) -> std::optional<gid_t> {
    auto it = system.find(name);
    return it == system.end() ? std::nullopt : std::optional<gid_t>(it->second);
  };
  struct Case {
    const char* what;
    uid_t uid;
    std::vector<gid_t> groups;
    bool expected;
  } cases[] = {
      {"root", 0, {}, true},
      {"sudo member", 1000, {100, 27}, true},
      {"wheel member", 1000, {10}, true},
      {"plain user", 1000, {100, 1000}, false},
      {"no groups", 1000, {}, false},
      {"admin group missing on this system", 1000, {4242}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAdministratorFrom(c.uid, c.groups, lookup), c.expected) << c.what;
}

TEST(AdminCheckTest, RootIsAdministrator) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root";
  EXPECT_TRUE(IsAdministrator());
}

}  // namespace
}  // namespace pavorik::formstate
