#include <gtest/gtest.h>

#include <cstdlib>

#include "formstate/config_paths.h"

namespace pavorik::formstate {
namespace {

// Restores one environment variable when the test ends.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    if (v != nullptr) old_ = v;
    had_ = v != nullptr;
  }
  ~EnvGuard() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// The store and the autostart entries follow XDG_CONFIG_HOME; a relative value is ignored.
TEST(ConfigPathsTest, FollowXdgConfigHome) {
  EnvGuard xdg("XDG_CONFIG_HOME"), home("HOME");
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(DefaultUserStorePath(), "/tmp/cfg/pavorik/user-store.sqlite3");
  EXPECT_EQ(DefaultAutostartDir(), "/tmp/cfg/autostart");
  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  EXPECT_EQ(UserConfigDir(), "/home/someone/.config");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultAutostartDir(), "/home/someone/.config/autostart");
}

}  // namespace
}  // namespace pavorik::formstate
