#include "formstate/damaged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace pavorik::formstate {
namespace {

using testing::ReadAll;
using testing::TempFolder;
using testing::WriteAll;

constexpr std::time_t kNow = 1797159453;  // 2026-12-13 10:57:33 UTC

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

// Files set aside in the same second get names of their own; none is overwritten.
TEST(DamagedFileTest, SetAsideUnderTheTimeNeverOverAnEarlierOne) {
  TempFolder dir;
  const std::string path = dir / "store";
  for (const char* content : {"first", "second", "third"}) {
    WriteAll(path, content);
    std::string error;
    ASSERT_TRUE(SetDamagedFileAside(path, StatOf(path), kNow, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_EQ(ReadAll(dir / "store.damaged-20261213T105733Z"), "first");
  EXPECT_EQ(ReadAll(dir / "store.damaged-20261213T105733Z-2"), "second");
  EXPECT_EQ(ReadAll(dir / "store.damaged-20261213T105733Z-3"), "third");
}

// Another process got there first: the file now at the path is not the damaged one and
// stays; a path already free is free.
TEST(DamagedFileTest, LeavesAFileThatIsNoLongerTheDamagedOne) {
  TempFolder dir;
  const std::string path = dir / "store";
  WriteAll(path, "damaged");
  const struct stat damaged = StatOf(path);
  std::filesystem::rename(path, dir / "moved by another");
  WriteAll(path, "fresh");
  std::string error;
  EXPECT_TRUE(SetDamagedFileAside(path, damaged, kNow, error));
  EXPECT_EQ(ReadAll(path), "fresh");
  std::filesystem::remove(path);
  EXPECT_TRUE(SetDamagedFileAside(path, damaged, kNow, error));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace pavorik::formstate
