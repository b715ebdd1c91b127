/*
 * Tests the XDG autostart entries: DesktopEntryText builds the desktop file text from a run name
 * and a command, and XdgAutostart writes, finds and removes Name.desktop files in a folder inside
 * a fresh temporary directory for each test.
 */
#include "formstate/autostart.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace pavorik {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// The command reaches the program as one argument, whatever characters it holds.
TEST(DesktopEntryTest, ExecQuotesTheCommand) {
  struct Case {
    const char* command;
    const char* exec;  // as it stands in the file
  } cases[] = {
      {"/opt/pavorik/Pavorik", R"(Exec="/opt/pavorik/Pavorik")"},
      {"/opt/My Apps/Cam", R"(Exec="/opt/My Apps/Cam")"},
      {"  /opt/cam  ", R"(Exec="/opt/cam")"},
      {R"(/opt/a"b$c`d%e)", R"(Exec="/opt/a\\"b\\$c\\`d%%e")"},
      {R"(/opt/back\slash)", R"(Exec="/opt/back\\\\slash")"},
      {"/opt/tab\there", R"(Exec="/opt/tab\there")"},
      {"/opt/x;rm -rf ~", R"(Exec="/opt/x;rm -rf ~")"},
  };
  // Each Exec line is matched with the newlines around it, so any stray character in the line
  // fails; for example, "  /opt/cam  " must come out trimmed as Exec="/opt/cam".
  for (const auto& c : cases) {
    std::string text = formstate::DesktopEntryText("Cam", c.command);
    EXPECT_NE(text.find(std::string("\n") + c.exec + "\n"), std::string::npos) << text;
  }
  EXPECT_EQ(formstate::DesktopEntryText("Cam", "/opt/cam"),
            "[Desktop Entry]\nType=Application\nName=Cam\nExec=\"/opt/cam\"\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(formstate::EscapeDesktopValue(" a\nb"), "\\sa\\nb");
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  TempDir dir;
  XdgAutostart autostart{dir / "config/autostart"};
};

TEST_F(XdgAutostartTest, AddExistsDelete) {
  std::string error;
  EXPECT_FALSE(autostart.Exists("Cam"));
  ASSERT_TRUE(autostart.Add("Cam", "/opt/cam/Cam", error)) << error;
  EXPECT_TRUE(autostart.Exists("Cam"));
  // Names match case-sensitively: Cam.desktop does not count for "cam".
  EXPECT_FALSE(autostart.Exists("cam"));
  EXPECT_NE(ReadAll(dir / "config/autostart/Cam.desktop").find("Exec=\"/opt/cam/Cam\"\n"), std::string::npos);
  // A second Add under the same name replaces the Exec line rather than failing.
  ASSERT_TRUE(autostart.Add("Cam", "/opt/other", error));
  EXPECT_NE(ReadAll(dir / "config/autostart/Cam.desktop").find("Exec=\"/opt/other\"\n"), std::string::npos);
  ASSERT_TRUE(autostart.Delete("Cam", error));
  EXPECT_FALSE(autostart.Exists("Cam"));
  // Deleting an entry that no longer exists still succeeds, and the folder ends empty.
  EXPECT_TRUE(autostart.Delete("Cam", error));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "config/autostart"), {}), 0);
}

// Run names that cannot name a file in the folder are refused, never followed elsewhere.
TEST_F(XdgAutostartTest, RefusesRunNamesOutsideTheFolder) {
  // The names cover empty, a parent step, a slash and an embedded NUL; each Add is refused with an
  // error, while Delete of such a name reports success.
  for (std::string name : {std::string(), std::string("../escape"), std::string("a/b"), std::string("a\0b", 3)}) {
    std::string error;
    EXPECT_FALSE(autostart.Add(name, "/opt/cam", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(autostart.Exists(name));
    EXPECT_TRUE(autostart.Delete(name, error));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "config/escape.desktop"));
}

TEST_F(XdgAutostartTest, AddFailsWhenTheFolderCannotBeMade) {
  std::filesystem::create_directories(dir / "config");
  // A plain file at the folder's path makes creating the folder fail, which Add reports.
  WriteAll(dir / "config/autostart", "a file where the folder should be");
  std::string error;
  EXPECT_FALSE(autostart.Add("Cam", "/opt/cam", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pavorik
