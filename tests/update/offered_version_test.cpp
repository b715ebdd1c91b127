#include "update/offered_version.h"

#include <gtest/gtest.h>

#include "platform/utf8_path.h"
#include "temp_folder.h"
#include "test_manifest.h"

namespace pavorik {
namespace {

namespace fs = std::filesystem;

// The record is made with its folders, replaced as a whole, and read back with all four
// fields, also below a folder named with letters beyond ASCII.
TEST(OfferedVersion, WrittenWithItsFoldersAndReadBack) {
  testing::TempFolder config;
  const fs::path file = config.path() /
                        PathFromUtf8(
                            "U\xc5\xbc"
                            "ytkownik") /
                        "pavorik" / "update-offered-version";
  EXPECT_FALSE(ReadOfferedVersion(file));
  ASSERT_TRUE(WriteOfferedVersion(file, FileVersion{1, 0, 0, 4}));
  EXPECT_EQ(testing::ReadFile(file), "1.0.0.4\n");
  ASSERT_TRUE(WriteOfferedVersion(file, FileVersion{2, 5, 7, 9}));
  EXPECT_EQ(ReadOfferedVersion(file), (FileVersion{2, 5, 7, 9}));
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

// A damaged record counts as none; an empty path keeps none.
TEST(OfferedVersion, DamagedOrMissingRecordIsNone) {
  testing::TempFolder config;
  const fs::path file = config.path() / "update-offered-version";
  for (const char* text : {"", "1.0.x\n", "1.0.0.0.1\n", "garbage"}) {
    testing::WriteFile(file, text);
    EXPECT_FALSE(ReadOfferedVersion(file)) << text;
  }
  EXPECT_FALSE(WriteOfferedVersion(fs::path(), FileVersion{1, 0, 0, 4}));
}

}  // namespace
}  // namespace pavorik
