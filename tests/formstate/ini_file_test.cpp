#include "formstate/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/utf8_path.h"
#include "temp_dir.h"

namespace pavorik {
namespace {

using testing::ReadAll;
using testing::TempFolder;
using testing::Utf8Entry;
using testing::WriteAll;

class IniFileTest : public ::testing::Test {
 protected:
  TempFolder dir;
  std::string path = dir / "Cam.ini";
};

// Entries that are missing, garbled, out of range or in the wrong place read as the default.
TEST_F(IniFileTest, ReadIntegerFallsBackToDefault) {
  WriteAll(path,
           "garbage line without equals\n"
           "Top=1\n"  // before any section
           "; Width=3\n"
           "[other]\n"
           "Width=4\n"
           "  [ form1 ]  \r\n"
           "  top  =  120  \r\n"
           "TOP=999\n"  // the first occurrence wins
           "Left=abc\n"
           "Width=99999999999\n"
           "Height=\n"
           "=17\n"
           "\x01\x02\xff binary junk\n"
           "[Form1]\n"
           "Left=5\n");
  TIniFile ini(path);
  struct Case {
    const char* section;
    const char* key;
    std::int32_t expected;
  } cases[] = {
      {"Form1", "Top", 120},    {"Form1", "Left", -1},  {"Form1", "Width", -1}, {"Form1", "Height", -1},
      {"Form1", "Missing", -1}, {"Nowhere", "Top", -1}, {"other", "Width", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger(c.section, c.key, -1), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(TIniFile(dir / "missing.ini").ReadInteger("Form1", "Top", 7), 7);
  EXPECT_EQ(TIniFile(Utf8FromPath(dir.path())).ReadInteger("Form1", "Top", 7), 7);  // a folder, not a file
}

// Creating an accessor touches nothing; the first write creates the file.
TEST_F(IniFileTest, WriteCreatesFileAndSection) {
  TIniFile ini(path);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(ini.WriteInteger("Form1", "Top", 12));
  ASSERT_TRUE(ini.WriteInteger("Form1", "Left", -3));
  ASSERT_TRUE(ini.WriteString("Other", "Name", "a = b"));
  EXPECT_EQ(ReadAll(path), "[Form1]\nTop=12\nLeft=-3\n[Other]\nName=a = b\n");
  EXPECT_EQ(ini.ReadString("other", "name", ""), "a = b");
}

// A write changes its one line and keeps every other byte: comments, garbage, other
// sections, CRLF endings, a missing final line break.
TEST_F(IniFileTest, WriteKeepsEverythingElse) {
  WriteAll(path,
           "; settings\r\n"
           "[Form1]\r\n"
           "junk\r\n"
           "Top = 5\r\n"
           "Left=6\r\n"
           "\r\n"
           "[Tail]\r\n"
           "x=1");
  TIniFile ini(path);
  ASSERT_TRUE(ini.WriteInteger("FORM1", "top", 50));
  ASSERT_TRUE(ini.WriteInteger("Form1", "Width", 700));
  ASSERT_TRUE(ini.WriteInteger("Tail", "y", 2));
  EXPECT_EQ(ReadAll(path),
            "; settings\r\n"
            "[Form1]\r\n"
            "junk\r\n"
            "top=50\r\n"
            "Left=6\r\n"
            "Width=700\r\n"
            "\r\n"
            "[Tail]\r\n"
            "x=1\r\n"
            "y=2\r\n");
}

// Writes that cannot be done fail with a reason and leave the file as it was; names that
// would create or change other lines are refused.
TEST_F(IniFileTest, FailedWritesChangeNothing) {
  WriteAll(path, "[Form1]\nTop=5\n");
  struct Case {
    std::string file, section, key, value;
  } cases[] = {
      {dir / "no/such/folder/Cam.ini", "Form1", "Top", "1"},
      {Utf8FromPath(dir.path()), "Form1", "Top", "1"},
      {path, "Form1", "Top", "1\n[Evil]"},
      {path, "Form1]\n[Evil", "Top", "1"},
      {path, "Form1", "Top=1\nLeft", "2"},
      {path, "Form1", "", "1"},
      {path, "", "Top", "1"},
      {path, "Form1", "[Top", "1"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(TIniFile(c.file).WriteString(c.section, c.key, c.value, &error)) << c.file << " " << c.key;
    EXPECT_NE(error.find("Unable to write to"), std::string::npos) << error;
  }
  EXPECT_EQ(ReadAll(path), "[Form1]\nTop=5\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no leftovers
}

#ifndef _WIN32
// Windows lets only privileged users make symbolic links, and MinGW's library makes none.

// A linked INI file is written through the link, which stays a link.
TEST_F(IniFileTest, WritesThroughSymbolicLink) {
  const std::string real = dir / "real.ini";
  WriteAll(real, "[Form1]\nTop=5\n");
  std::filesystem::create_symlink(real, path);
  ASSERT_TRUE(TIniFile(path).WriteInteger("Form1", "Top", 9));
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadAll(real), "[Form1]\nTop=9\n");
}
#endif

// A folder and a file named with letters beyond ASCII hold INI files like any other: the
// file lands under its own name, and reads give back what was written.
TEST_F(IniFileTest, NonAsciiFolderAndFileNames) {
  const std::filesystem::path folder = PathFromUtf8(Utf8Entry(dir, "Zdjęcia"));
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string file = Utf8FromPath(folder / PathFromUtf8("Kamera ż.ini"));
  TIniFile ini(file);
  ASSERT_TRUE(ini.WriteString("Form1", "Nazwa", "Zdjęcia ą"));
  ASSERT_TRUE(ini.WriteInteger("Form1", "Top", 12));
  EXPECT_EQ(ini.ReadString("Form1", "Nazwa", ""), "Zdjęcia ą");
  EXPECT_EQ(ini.ReadInteger("Form1", "Top", 0), 12);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(Utf8FromPath(entry.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{"Kamera ż.ini"});
  EXPECT_EQ(ReadAll(file), "[Form1]\nNazwa=Zdjęcia ą\nTop=12\n");
}

}  // namespace
}  // namespace pavorik
