#include "update/install_recovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "platform/utf8_path.h"
#include "temp_folder.h"
#include "test_links.h"
#include "test_manifest.h"
#include "update/sha256.h"
#include "update/staged_install.h"
#include "update/staging_files.h"

namespace pavorik {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// What a folder holds: every file and folder below it ('/' between names), links as
// "-> target", with each file's content (a digest of a long one).
using Contents = std::map<std::string, std::string>;

std::string ShortForm(const std::string& content) {
  return content.size() <= 64 ? content : "<" + std::to_string(content.size()) + " bytes, " + Sha256Hex(content) + ">";
}

Contents ContentsOf(const fs::path& folder) {
  Contents contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = Utf8FromPath(entry.path().lexically_relative(folder).generic_u8string());
    if (entry.is_symlink())
      contents[name] = "-> " + testing::LinkText(entry.path());
    else if (entry.is_directory())
      contents[name] = "<folder>";
    else
      contents[name] = ShortForm(ReadFile(entry.path()));
  }
  return contents;
}

// Without the backup of a program that still runs, which Windows will not remove, and the
// record that names it for the next start. True when they were there.
bool TakeRunningProgramBackup(Contents& contents, const std::string& runningProgram) {
  bool taken = false;
  for (auto it = contents.begin(); it != contents.end();) {
    const bool backup = it->first.find(".pavorik-old-") != std::string::npos && it->second == runningProgram;
    taken |= backup;
    it = backup ? contents.erase(it) : std::next(it);
  }
  if (taken) contents.erase(".pavorik-install");
  return taken;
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

// The install is ended after each of its steps, as by power loss or kill -9, and the
// next start recovers. prepare makes the old program in a folder.
class EndedInstallTest : public InstallRecoveryTest {
 protected:
  // Ends an install at step 1, 2, ... until one completes. After each ended one the
  // recovery leaves exactly oldContents or exactly newSet, but for a backup of the running
  // program that the system keeps. The program file is there after every step, unless the
  // running program was renamed aside.
  void EndAfterEveryStep(const std::function<bool(const fs::path&)>& prepare, const Contents& oldContents,
                         const std::string& runningProgram = {}, const fs::path& base = fs::temp_directory_path()) {
    bool sawOld = false, sawNew = false, completed = false;
    for (int endAfter = 1; endAfter <= 40 && !completed; ++endAfter) {
      SCOPED_TRACE("ended after step " + std::to_string(endAfter));
      TempFolder folder(base);
      if (!prepare(folder.path())) GTEST_SKIP() << "the old program cannot be made here";
      int steps = 0;
      const auto endAtTheStep = [&] {
        const bool there = fs::exists(folder.path() / "pavorik");
        EXPECT_TRUE(there || !runningProgram.empty()) << "step " << steps;
        if (++steps == endAfter) throw ProcessEnded{};
      };
      try {
        const std::string error = Install(folder.path(), newFiles, endAtTheStep);
        completed = error.empty();
        ASSERT_TRUE(completed) << error;
      } catch (const ProcessEnded&) {
        // Everything the install held open went with the process.
      }
      if (completed) {
        EXPECT_EQ(ReadFile(folder.path() / "pavorik"), "new program");
        break;
      }
      const InstallRecovery recovery = RecoverInterruptedInstall(folder.path());
      EXPECT_TRUE(recovery.changed);
      EXPECT_TRUE(recovery.error.empty()) << recovery.error;
      Contents after = ContentsOf(folder.path());
      const bool backupKept = TakeRunningProgramBackup(after, runningProgram);
      EXPECT_TRUE(after == oldContents || after == newSet) << ::testing::PrintToString(after);
      sawOld |= after == oldContents;
      sawNew |= after == newSet;
      // A second start finds nothing left to do, but for that backup.
      EXPECT_EQ(RecoverInterruptedInstall(folder.path()).changed, backupKept);
      Contents again = ContentsOf(folder.path());
      TakeRunningProgramBackup(again, runningProgram);
      EXPECT_EQ(again, after);
    }
    EXPECT_TRUE(completed);
    EXPECT_TRUE(sawOld);  // ended before every new file was in place: rolled back
    EXPECT_TRUE(sawNew);  // ended after: completed
  }
};

TEST_F(EndedInstallTest, EndedAfterAnyStepTheNextStartRecovers) {
  EndAfterEveryStep(
      [&](const fs::path& folder) {
        InstallOldProgram(folder);
        return true;
      },
      oldSet);
}

// The program file replaced is the running program, here a second name of this test
// program in a folder beside it. Windows cannot replace it while it runs, so it is renamed
// aside; Linux replaces it like any file.
TEST_F(EndedInstallTest, RunningProgramIsReplacedAndRecovered) {
  // Windows keeps the backups of this program while it runs, beside it so that they are
  // on its volume; a later run of another build of it removes them.
  const fs::path besideThisProgram = ProgramFolder() / "running-program-tests";
  std::error_code ec;
  fs::remove_all(besideThisProgram, ec);
  fs::create_directories(besideThisProgram);
  const std::string running = [&] {
    TempFolder folder(besideThisProgram);
    return testing::LinkRunningProgram(folder.path() / "pavorik") ? ContentsOf(folder.path())["pavorik"] : "";
  }();
  if (running.empty()) GTEST_SKIP() << "no second name for this program can be made beside it";
  Contents oldContents = oldSet;
  oldContents["pavorik"] = running;
  EndAfterEveryStep(
      [&](const fs::path& folder) {
        InstallOldProgram(folder);
        fs::remove(folder / "pavorik");
        return testing::LinkRunningProgram(folder / "pavorik");
      },
      oldContents, running, besideThisProgram);
}

// Letters beyond ASCII in the program folder's path reach the system intact.
TEST_F(InstallRecoveryTest, InstallsIntoAFolderNamedWithLettersBeyondAscii) {
  const fs::path folder = program.path() / PathFromUtf8(
                                               "Zdj\xc4\x99"
                                               "cia \xc5\xbc\xc3\xb3\xc5\x82w");
  fs::create_directory(folder);
  InstallOldProgram(folder);
  const std::string error = Install(folder, newFiles);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(ContentsOf(folder), newSet);
  EXPECT_FALSE(RecoverInterruptedInstall(folder).changed);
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
