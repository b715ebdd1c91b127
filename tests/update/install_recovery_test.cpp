#include "update/install_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "update/web_update.h"
#include "update_fixture.h"

namespace pavorik {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// What a folder holds: every file and folder below it, links as "-> target", with each
// file's content.
using Contents = std::map<std::string, std::string>;

Contents ContentsOf(const fs::path& folder) {
  Contents contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink())
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      contents[name] = "<folder>";
    else
      contents[name] = ReadFile(entry.path());
  }
  return contents;
}

// Stands for the end of the process: nothing after it runs, no clean-up of the install.
struct ProcessEnded {};

class InstallRecoveryTest : public testing::UpdateFixture {
 protected:
  void InstallOldProgram(const fs::path& folder) {
    WriteFile(folder / "pavorik", "old program");
    fs::permissions(folder / "pavorik", fs::perms(0755));
    fs::create_directory(folder / "share");
    WriteFile(folder / "share/readme.txt", "old readme");
    WriteFile(folder / "notes.txt", "the user's");
  }
  // Checks the offer and downloads it into folder.
  void Download(TWebUpdate& update, const fs::path& folder) {
    ASSERT_TRUE(update.NewVersionAvailable()) << update.LastError();
    ASSERT_TRUE(update.DownloadUpdate(folder)) << update.LastError();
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
  Offer("1.0.0.4", newFiles);
  bool sawOld = false, sawNew = false, completed = false;
  for (int endAfter = 1; endAfter <= 40 && !completed; ++endAfter) {
    SCOPED_TRACE("ended after step " + std::to_string(endAfter));
    TempFolder folder;
    InstallOldProgram(folder.path());
    {
      TWebUpdate update(settings);
      Download(update, folder.path());
      int steps = 0;
      update.OnInstallStep = [&] {
        const std::string programFile = ReadFile(folder.path() / "pavorik");
        EXPECT_TRUE(programFile == "old program" || programFile == "new program")
            << "step " << steps << ": " << programFile;
        if (++steps == endAfter) throw ProcessEnded{};
      };
      try {
        completed = update.InstallUpdate();
        ASSERT_TRUE(completed) << update.LastError();
      } catch (const ProcessEnded&) {
      }
    }  // the update object goes with the process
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
  Offer("1.0.0.4", newFiles);
  TWebUpdate update(settings);
  Download(update, program.path());
  int steps = 0;
  update.OnInstallStep = [&] {
    if (++steps != 3) return;
    const InstallRecovery recovery = RecoverInterruptedInstall(program.path());
    EXPECT_FALSE(recovery.changed);
    EXPECT_TRUE(recovery.error.empty()) << recovery.error;
  };
  ASSERT_TRUE(update.InstallUpdate()) << update.LastError();
  EXPECT_GE(steps, 3);
  EXPECT_EQ(ContentsOf(program.path()), newSet);
}

// An install that finds the record of an ended one rolls that one back before its own.
TEST_F(InstallRecoveryTest, NextInstallFinishesAnEndedOne) {
  InstallOldProgram(program.path());
  Offer("1.0.0.4", newFiles);
  {
    TWebUpdate ended(settings);
    Download(ended, program.path());
    int steps = 0;
    ended.OnInstallStep = [&] {
      if (++steps == 5) throw ProcessEnded{};
    };
    EXPECT_THROW(ended.InstallUpdate(), ProcessEnded);
  }
  ASSERT_TRUE(fs::exists(program.path() / ".pavorik-install"));
  TWebUpdate update(settings);
  Download(update, program.path());
  ASSERT_TRUE(update.InstallUpdate()) << update.LastError();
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
    fs::create_directory_symlink(*c.target ? folder.path() / c.target : outside.path(), folder.path() / c.link);
    fs::create_directory(folder.path() / "share");
    const Contents before = ContentsOf(folder.path());
    Offer("1.0.0.4", {{"pavorik", "new program", 0755}, {c.path, "through the link"}});
    TWebUpdate update(settings);
    Download(update, folder.path());
    EXPECT_FALSE(update.InstallUpdate());
    EXPECT_NE(update.LastError().find("link"), std::string::npos) << update.LastError();
    EXPECT_EQ(ContentsOf(folder.path()), before);
    EXPECT_TRUE(fs::is_empty(outside.path()));
  }
}

// A file that is itself a link is replaced by the new file; what it pointed to is untouched.
TEST_F(InstallRecoveryTest, ReplacesAFileLinkWithoutFollowingIt) {
  TempFolder outside;
  WriteFile(outside.path() / "elsewhere", "not ours");
  InstallOldProgram(program.path());
  fs::create_symlink(outside.path() / "elsewhere", program.path() / "share/readme.txt.link");
  fs::remove(program.path() / "share/readme.txt");
  fs::rename(program.path() / "share/readme.txt.link", program.path() / "share/readme.txt");
  Offer("1.0.0.4", newFiles);
  TWebUpdate update(settings);
  Download(update, program.path());
  ASSERT_TRUE(update.InstallUpdate()) << update.LastError();
  EXPECT_EQ(ContentsOf(program.path()), newSet);
  EXPECT_EQ(ReadFile(outside.path() / "elsewhere"), "not ours");
}

}  // namespace
}  // namespace pavorik
