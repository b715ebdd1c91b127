#include "formstate/run_key_autostart.h"

#include <gtest/gtest.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <random>
#include <string>
#include <vector>

#include "platform/wide_text.h"
#include "reg_tool.h"
#include "scratch_registry_key.h"

namespace pavorik {
namespace {

using testing::RegQuery;
using testing::ScratchRegistryKey;
using testing::TempFolder;

// How a started program splits its command line.
std::vector<std::string> SplitAsWindowsDoes(const std::string& command) {
  int count = 0;
  wchar_t** parts = CommandLineToArgvW(WideFromUtf8(command).c_str(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; parts != nullptr && i < count; ++i) arguments.push_back(Utf8FromWide(parts[i]));
  LocalFree(parts);
  return arguments;
}

// The program is quoted, so that a folder with blanks never starts another program, and
// every argument reaches the program as written, as Windows itself splits the line.
TEST(RunCommandTest, EachArgumentReachesTheProgramAsWritten) {
  struct Case {
    std::vector<std::string> arguments;
    const char* command;
  } cases[] = {
      {{R"(C:\Program Files\Pavorik\Pavorik.exe)"}, R"("C:\Program Files\Pavorik\Pavorik.exe")"},
      {{R"(C:\Zdjęcia\Cam.exe)", "--title", "Front door"}, R"("C:\Zdjęcia\Cam.exe" "--title" "Front door")"},
      {{R"(C:\a\Cam.exe)", R"(say "hi")", ""}, R"("C:\a\Cam.exe" "say \"hi\"" "")"},
      {{R"(C:\a\Cam.exe)", R"(C:\dir\)", R"(a\\"b)", R"(\\server\share)"},
       R"("C:\a\Cam.exe" "C:\dir\\" "a\\\\\"b" "\\server\share")"},
      {{R"(C:\a\Cam.exe)", "%APPDATA%", "a&b|c>d^e"}, R"("C:\a\Cam.exe" "%APPDATA%" "a&b|c>d^e")"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto command = formstate::RunCommandValue(c.arguments, error);
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(*command, c.command);
    EXPECT_EQ(SplitAsWindowsDoes(*command), c.arguments) << *command;
  }
}

TEST(RunCommandTest, RefusesWhatCannotBeCarriedSafely) {
  const std::vector<std::string> refused[] = {
      {}, {""}, {R"(C:\a"b.exe)"}, {"C:\\a\\Cam.exe", "line\r\nbreak"}, {"C:\\a\\Cam.exe", "tab\there"},
  };
  for (const auto& arguments : refused) {
    std::string error;
    EXPECT_FALSE(formstate::RunCommandValue(arguments, error)) << (arguments.empty() ? "" : arguments.back());
    EXPECT_FALSE(error.empty());
  }
}

// A run name of this test alone, in the real Run key of the test's Wine prefix.
std::string FreshRunName() {
  std::random_device seed;
  return "PavorikTest" + std::to_string(seed());
}

// The registration is a REG_SZ value of the current user's Run key that the reg tool
// finds, and is gone after Delete.
TEST(RunKeyAutostartTest, AddExistsDelete) {
  TempFolder dir;
  RunKeyAutostart autostart;
  const std::string name = FreshRunName();
  const std::string runKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  std::string error;
  EXPECT_FALSE(autostart.Exists(name));
  ASSERT_TRUE(autostart.Add(name, {R"(C:\Program Files\Pavorik\Pavorik.exe)", "--min"}, error)) << error;
  EXPECT_TRUE(autostart.Exists(name));
  auto listed = RegQuery(runKey, dir);
  ASSERT_TRUE(listed && listed->count(name));
  EXPECT_EQ(listed->at(name).type, "REG_SZ");
  EXPECT_EQ(listed->at(name).data, R"("C:\Program Files\Pavorik\Pavorik.exe" "--min")");

  ASSERT_TRUE(autostart.Delete(name, error)) << error;
  EXPECT_FALSE(autostart.Exists(name));
  listed = RegQuery(runKey, dir);
  EXPECT_TRUE(listed && !listed->count(name));
  EXPECT_TRUE(autostart.Delete(name, error));  // gone already
}

// An empty run name would be the key's default value: never registered, never found.
TEST(RunKeyAutostartTest, EmptyRunNameIsRefused) {
  ScratchRegistryKey root;
  RunKeyAutostart autostart(root.Handle());
  std::string error;
  EXPECT_FALSE(autostart.Add("", {"C:\\a\\Cam.exe"}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(autostart.Exists(""));
  EXPECT_FALSE(RegistryUserStore(root.Handle()).KeyExists(RunKeyAutostart::kRunKey));
}

// A Run key that refuses access: Add and Delete fail with the system's reason.
TEST(RunKeyAutostartTest, LockedRunKeyFails) {
  ScratchRegistryKey root;
  ASSERT_TRUE(root.DenyAll(RunKeyAutostart::kRunKey));
  RunKeyAutostart autostart(root.Handle());
  std::string error;
  EXPECT_FALSE(autostart.Add("Cam", {"C:\\a\\Cam.exe"}, error));
  EXPECT_NE(error.find("Cam"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(autostart.Delete("Cam", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(autostart.Exists("Cam"));
}

}  // namespace
}  // namespace pavorik
