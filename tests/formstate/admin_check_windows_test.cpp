#include <gtest/gtest.h>

#include <vector>

#include "formstate/admin_check.h"

namespace pavorik::formstate {
namespace {

// A token's group list made of the given well-known groups, each with its attributes.
class Groups {
 public:
  void Add(WELL_KNOWN_SID_TYPE type, DWORD attributes) {
    sids_.emplace_back(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(CreateWellKnownSid(type, nullptr, sids_.back().data(), &size));
    attributes_.push_back(attributes);
  }
  const TOKEN_GROUPS& List() {
    buffer_.assign(sizeof(TOKEN_GROUPS) + sids_.size() * sizeof(SID_AND_ATTRIBUTES), 0);
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer_.data());
    groups->GroupCount = static_cast<DWORD>(sids_.size());
    for (std::size_t i = 0; i < sids_.size(); ++i) groups->Groups[i] = {sids_[i].data(), attributes_[i]};
    return *groups;
  }

 private:
  std::vector<std::vector<BYTE>> sids_;
  std::vector<DWORD> attributes_;
  std::vector<unsigned long long> buffer_;  // aligned for the list's pointers
};

// Membership alone decides: a group that a filtered token keeps for deny only counts, as it
// does for a user who is an administrator on a computer with User Account Control.
TEST(AdminCheckWindowsTest, MembershipOfTheBuiltInAdministrators) {
  const DWORD enabled = SE_GROUP_ENABLED | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_MANDATORY;
  struct Case {
    const char* what;
    std::vector<std::pair<WELL_KNOWN_SID_TYPE, DWORD>> groups;
    bool expected;
  } cases[] = {
      {"administrator", {{WinWorldSid, enabled}, {WinBuiltinAdministratorsSid, enabled}}, true},
      {"filtered administrator",
       {{WinBuiltinUsersSid, enabled}, {WinBuiltinAdministratorsSid, SE_GROUP_USE_FOR_DENY_ONLY}},
       true},
      {"plain user", {{WinWorldSid, enabled}, {WinBuiltinUsersSid, enabled}, {WinBuiltinGuestsSid, enabled}}, false},
      {"power user", {{WinBuiltinPowerUsersSid, enabled}}, false},
      {"no groups", {}, false},
  };
  for (const auto& c : cases) {
    Groups groups;
    for (const auto& [type, attributes] : c.groups) groups.Add(type, attributes);
    EXPECT_EQ(GroupsHoldAdministrators(groups.List()), c.expected) << c.what;
  }
}

// The thread's token is asked while the thread impersonates; the answer is the process's
// when it impersonates itself.
TEST(AdminCheckWindowsTest, ImpersonatingThreadAsksItsOwnToken) {
  const bool asProcess = IsAdministrator();
  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  const bool asThread = IsAdministrator();
  RevertToSelf();
  EXPECT_EQ(asThread, asProcess);
}

}  // namespace
}  // namespace pavorik::formstate
