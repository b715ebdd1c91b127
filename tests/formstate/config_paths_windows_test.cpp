#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "formstate/config_paths.h"
#include "platform/utf8_path.h"
#include "platform/wide_text.h"

namespace pavorik::formstate {
namespace {

// The user's files go to the roaming application data folder, named in UTF-8.
TEST(ConfigPathsWindowsTest, RoamingApplicationData) {
  const std::string folder = UserConfigDir();
  wchar_t appData[MAX_PATH * 4] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"APPDATA", appData, std::size(appData)), 0u);
  EXPECT_TRUE(std::filesystem::equivalent(PathFromUtf8(folder), std::filesystem::path(appData))) << folder;
  EXPECT_EQ(folder, Utf8FromWide(appData));
}

}  // namespace
}  // namespace pavorik::formstate
