#include "update/install_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/utf8_path.h"
#include "temp_folder.h"
#include "test_links.h"
#include "test_manifest.h"
#include "update/staged_install.h"
#include "update/staging_files.h"

namespace pavorik {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// What a folder holds: every file and folder below it ('/' between names), links as
// "-> target", with each file's content.
using Contents = std::map<std::string, std::string>;

Contents ContentsOf(const fs::path& folder) {
  Contents contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = Utf8FromPath(entry.path().lexically_relative(folder).generic_u8string());
    if (entry.is_symlink())
      contents[name] = "-> " + testing::LinkText(entry.path());
    else if (entry.is_directory())
      contents[name] = "<folder>";
    else
      contents[name] = ReadFile(entry.path());
  }
  return contents;
}

// Stands for the end of the process: nothing after it runs, no clean-up of the install.
struct ProcessEnded {};

class InstallRecoveryTest : public ::testing::Test {
 protected:
  void InstallOldProgram(const fs::path& folder) {
    WriteFile(folder / "pavorik", "old program");
    fs::permissions(folder / "pavorik", fs::perms(0755));
    fs::create_directory(folder / "share");
    WriteFile(folder / "share/readme.txt", "old readme");
    WriteFile(folder / "notes.txt", "the user's");
  }
  // Stages files in a fresh staging folder inside folder, as a checked download leaves
  // them, and installs them. Empty on success, else why.
  static std::string Install(const fs::path& folder, const std::vector<testing::TestFile>& files,
                             const InstallStepHook& afterStep = {}) {
    std::string error;
    const fs::path staging = MakeStagingFolder(folder, error);
    if (staging.empty()) return error;
    std::vector<StagedFile> staged;
    for (const auto& file : files) {
      staged.push_back({std::to_string(staged.size()), file.path});
      WriteFile(staging / staged.back().staged, file.content);
    }
    return InstallStagedFiles(folder, Utf8FromPath(staging.filename()), staged, afterStep);
  }

  const std::vector<testing::TestFile> newFiles = {
      {"pavorik", "new program", 0755}, {"share/readme.txt", "new readme"}, {"lib/cam/libcam.so.1", "library"}};
  const Contents oldSet = {{"pavorik", "old program"},
                           {"share", "<folder>"},
                           {"share/readme.txt", "old readme"},
                           {"notes.txt", "the user's"}};
  const Contents newSet = {{"pavorik", "new program"},        {"share", "<folder>"}, {"share/readme.txt", "new readme"},
                           {"notes.txt", "the user's"},       {"lib", "<folder>"},   {"lib/cam", "<folder>"},
                           {"lib/cam/libcam.so.1", "library"}};
  TempFolder program;
};

// The install is ended after each of its steps, as by power loss or kill -9. The program
// file is there at every moment, and the recovery at the next start leaves exactly the old
// set or exactly the new one.
TEST_F(InstallRecoveryTest, EndedAfterAnyStepTheNextStartRecovers) {
  bool sawOld = false, sawNew = false, completed = false;
  for (int endAfter = 1; endAfter <= 40 && !completed; ++endAfter) {
    SCOPED_TRACE("ended after step " + std::to_string(endAfter));
    TempFolder folder;
    InstallOldProgram(folder.path());
    int steps = 0;
    const auto endAtTheStep = [&] {
      const std::string programFile = ReadFile(folder.path() / "pavorik");
      EXPECT_TRUE(programFile == "old program" || programFile == "new program")
          << "step " << steps << ": " << programFile;
      if (++steps == endAfter) throw ProcessEnded{};
    };
    try {
      const std::string error = Install(folder.path(), newFiles, endAtTheStep);
      completed = error.empty();
      ASSERT_TRUE(completed) << error;
    } catch (const ProcessEnded&) {
      // Everything the install held open went with the process.
    }
    const InstallRecovery recovery = RecoverInterruptedInstall(folder.path());
    EXPECT_TRUE(recovery.error.empty()) << recovery.error;
    const Contents after = ContentsOf(folder.path());
    EXPECT_TRUE(after == oldSet || after == newSet) << ::testing::PrintToString(after);
    if (!completed) {
      EXPECT_TRUE(recovery.changed);
      sawOld |= after == oldSet;
      sawNew |= after == newSet;
    }
    // A second start finds nothing left to do.
    EXPECT_FALSE(RecoverInterruptedInstall(folder.path()).changed);
    EXPECT_EQ(ContentsOf(folder.path()), after);
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(sawOld);  // ended before every new file was in place: rolled back
  EXPECT_TRUE(sawNew);  // ended after: completed
}

// Another instance that starts while an install runs leaves that install alone.
TEST_F(InstallRecoveryTest, RecoveryLeavesARunningInstallAlone) {
  InstallOldProgram(program.path());
  int steps = 0;
  const std::string error = Install(program.path(), newFiles, [&] {
    if (++steps != 3) return;
    const InstallRecovery recovery = RecoverInterruptedInstall(program.path());
    EXPECT_FALSE(recovery.changed);
    EXPECT_TRUE(recovery.error.empty()) << recovery.error;
  });
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_GE(steps, 3);
  EXPECT_EQ(ContentsOf(program.path()), newSet);
}

// An install that finds the record of an ended one rolls that one back before its own.
TEST_F(InstallRecoveryTest, NextInstallFinishesAnEndedOne) {
  InstallOldProgram(program.path());
  int steps = 0;
  EXPECT_THROW(Install(program.path(), newFiles,
                       [&] {
                         if (++steps == 5) throw ProcessEnded{};
                       }),
               ProcessEnded);
  ASSERT_TRUE(fs::exists(program.path() / ".pavorik-install"));
  const std::string error = Install(program.path(), newFiles);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(ContentsOf(program.path()), newSet);
}

TEST_F(InstallRecoveryTest, NothingToRecoverInAPlainFolder) {
  InstallOldProgram(program.path());
  const InstallRecovery recovery = RecoverInterruptedInstall(program.path());
  EXPECT_FALSE(recovery.changed);
  EXPECT_TRUE(recovery.error.empty());
  EXPECT_EQ(ContentsOf(program.path()), oldSet);
}

// A record that cannot be trusted is not acted on: nothing is moved or removed.
TEST_F(InstallRecoveryTest, UnreadableRecordChangesNothing) {
  for (const std::string& record :
       {std::string("garbage\n"),
        std::string("PAVORIK-INSTALL 1\nstaging .pavorik-update-abc123\n"
                    "file 0 1 ../outside\nend\n"),
        std::string("PAVORIK-INSTALL 1\nstaging ../elsewhere\nend\n"),
        std::string("PAVORIK-INSTALL 1\nstaging .pavorik-update-abc123\nfile 0 1 pavorik\n")}) {
    TempFolder folder;
    InstallOldProgram(folder.path());
    WriteFile(folder.path() / ".pavorik-install", record);
    const Contents before = ContentsOf(folder.path());
    const InstallRecovery recovery = RecoverInterruptedInstall(folder.path());
    EXPECT_FALSE(recovery.changed) << record;
    EXPECT_NE(recovery.error.find(".pavorik-install"), std::string::npos) << record << recovery.error;
    EXPECT_EQ(ContentsOf(folder.path()), before) << record;
  }
}

// Files go only inside the program folder: a link on the way to a file is refused, never
// followed, wherever it points.
TEST_F(InstallRecoveryTest, RefusesLinkedFoldersOnTheWay) {
  TempFolder outside;
  struct Case {
    const char* what;
    const char* link;    // a folder link made in the program folder
    const char* target;  // where it points
    const char* path;    // the update's file that would pass through it
  } cases[] = {
      {"folder link to elsewhere", "share", "", "share/readme.txt"},
      {"deeper folder link", "lib/cam", "", "lib/cam/libcam.so.1"},
      {"folder link inside the program folder", "lib", "share", "lib/libcam.so.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    WriteFile(folder.path() / "pavorik", "old program");
    fs::create_directories(folder.path() / c.link);
    fs::remove(folder.path() / c.link);
    if (!testing::MakeFolderLink(*c.target ? folder.path() / c.target : outside.path(), folder.path() / c.link))
      GTEST_SKIP() << "this system lets no program make a link";
    fs::create_directory(folder.path() / "share");
    const Contents before = ContentsOf(folder.path());
    const std::string error = Install(folder.path(), {{"pavorik", "new program", 0755}, {c.path, "through the link"}});
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    EXPECT_EQ(ContentsOf(folder.path()), before);
    EXPECT_TRUE(fs::is_empty(outside.path()));
  }
}

// A file that is itself a link is replaced by the new file; what it pointed to is untouched.
TEST_F(InstallRecoveryTest, ReplacesAFileLinkWithoutFollowingIt) {
  TempFolder outside;
  WriteFile(outside.path() / "elsewhere", "not ours");
  InstallOldProgram(program.path());
  if (!testing::MakeFileLink(outside.path() / "elsewhere", program.path() / "share/readme.txt.link"))
    GTEST_SKIP() << "this system lets no program make a link";
  fs::remove(program.path() / "share/readme.txt");
  fs::rename(program.path() / "share/readme.txt.link", program.path() / "share/readme.txt");
  const std::string error = Install(program.path(), newFiles);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(ContentsOf(program.path()), newSet);
  EXPECT_EQ(ReadFile(outside.path() / "elsewhere"), "not ours");
}

}  // namespace
}  // namespace pavorik
