/*
 * Tests the Linux logon start. ExecValue quotes an argument list into an Exec value or refuses it
 * with a reason. DesktopEntryText wraps that value into a whole desktop entry. XdgAutostart adds,
 * checks and deletes the entry file named after the run name in its folder, and Add creates that
 * folder when it is missing.
 */
#include "formstate/xdg_autostart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace pavorik {
namespace {

using testing::ReadAll;
using testing::TempFolder;
using testing::WriteAll;

// Each argument reaches the program as written, whatever characters it holds: quoted one
// by one, with field codes and the shell's characters escaped.
TEST(DesktopEntryTest, ExecQuotesEachArgument) {
  struct Case {
    std::vector<std::string> arguments;
    // In the file, % is doubled to %% and each backslash is escaped again, so a single backslash
    // in a path shows as four.
    const char* exec;  // as it stands in the file
  } cases[] = {
      {{"/opt/pavorik/Pavorik"}, R"(Exec="/opt/pavorik/Pavorik")"},
      {{"/opt/My Apps/Cam"}, R"(Exec="/opt/My Apps/Cam")"},
      {{R"(/opt/a"b$c`d%e)"}, R"(Exec="/opt/a\\"b\\$c\\`d%%e")"},
      {{R"(/opt/back\slash)"}, R"(Exec="/opt/back\\\\slash")"},
      {{"/opt/x;rm -rf ~"}, R"(Exec="/opt/x;rm -rf ~")"},
      {{"/opt/cam", "--camera", "127.0.0.10", "%f", "", " lead"},
       R"(Exec="/opt/cam" "--camera" "127.0.0.10" "%%f" "" " lead")"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto exec = formstate::ExecValue(c.arguments, error);
    ASSERT_TRUE(exec.has_value()) << error;
    std::string text = formstate::DesktopEntryText("Cam", *exec);
    // The newlines around the expected text make the match a whole Exec line, not a prefix of a
    // longer one.
    EXPECT_NE(text.find(std::string("\n") + c.exec + "\n"), std::string::npos) << text;
  }
  EXPECT_EQ(formstate::DesktopEntryText("Cam", R"("/opt/cam")"),
            "[Desktop Entry]\nType=Application\nName=Cam\nExec=\"/opt/cam\"\nX-GNOME-Autostart-enabled=true\n");
  // A leading blank becomes \s and a newline becomes \n.
  EXPECT_EQ(formstate::EscapeDesktopValue(" a\nb"), "\\sa\\nb");
}

// What an Exec line cannot carry safely is refused with a reason, and no entry is written.
TEST(DesktopEntryTest, RefusesWhatAnExecLineCannotCarry) {
  // Refused: no arguments, an empty program, a tab, a newline, the control characters BEL and DEL,
  // and '=' in the program.
  const std::vector<std::string> refused[] = {
      {}, {""}, {"/opt/tab\there"}, {"/opt/cam", "a\nb"}, {"/opt/cam", "bell\a"}, {"/opt/cam", "del\x7f"}, {"/opt/a=b"},
  };
  for (const auto& arguments : refused) {
    std::string error;
    EXPECT_FALSE(formstate::ExecValue(arguments, error).has_value());
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  // '=' is refused only in the program, not in a later argument.
  EXPECT_TRUE(formstate::ExecValue({"/opt/cam", "--set=a=b"}, error).has_value()) << error;
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  TempFolder dir;
  XdgAutostart autostart{dir / "config/autostart"};
};

TEST_F(XdgAutostartTest, AddExistsDelete) {
  std::string error;
  EXPECT_FALSE(autostart.Exists("Cam"));
  ASSERT_TRUE(autostart.Add("Cam", {"/opt/cam/Cam"}, error)) << error;
  EXPECT_TRUE(autostart.Exists("Cam"));
  // Run names are matched with case, so "cam" is another entry.
  EXPECT_FALSE(autostart.Exists("cam"));
  EXPECT_NE(ReadAll(dir / "config/autostart/Cam.desktop").find("Exec=\"/opt/cam/Cam\"\n"), std::string::npos);
  // A second Add under the same name replaces the Exec line.
  ASSERT_TRUE(autostart.Add("Cam", {"/opt/other", "--min"}, error));
  EXPECT_NE(ReadAll(dir / "config/autostart/Cam.desktop").find("Exec=\"/opt/other\" \"--min\"\n"), std::string::npos);
  ASSERT_TRUE(autostart.Delete("Cam", error));
  EXPECT_FALSE(autostart.Exists("Cam"));
  // Deleting an entry that is already gone still succeeds.
  EXPECT_TRUE(autostart.Delete("Cam", error));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "config/autostart"), {}), 0);
}

// Run names that cannot name a file in the folder are refused, never followed elsewhere.
TEST_F(XdgAutostartTest, RefusesRunNamesOutsideTheFolder) {
  // The last name holds an embedded NUL, kept by the three-byte constructor.
  for (std::string name : {std::string(), std::string("../escape"), std::string("a/b"), std::string("a\0b", 3)}) {
    std::string error;
    EXPECT_FALSE(autostart.Add(name, {"/opt/cam"}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(autostart.Exists(name));
    // Delete reports success for a refused name, since no entry of that name can exist.
    EXPECT_TRUE(autostart.Delete(name, error));
  }
  // "../escape" would have landed here had it been followed.
  EXPECT_FALSE(std::filesystem::exists(dir / "config/escape.desktop"));
}

TEST_F(XdgAutostartTest, AddFailsWhenTheFolderCannotBeMade) {
  std::filesystem::create_directories(dir / "config");
  // A file in place of the folder makes the folder impossible to create.
  WriteAll(dir / "config/autostart", "a file where the folder should be");
  std::string error;
  EXPECT_FALSE(autostart.Add("Cam", {"/opt/cam"}, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pavorik
