// The per-user store when the machine misbehaves: a folder that cannot be written, a
// damaged file, another process holding the lock, and a process killed in the middle of
// its writes. Reads fall back to defaults, writes report false, nothing throws, and the
// next start finds a consistent store.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fake_application.h"
#include "fake_form.h"
#include "formstate/sqlite_user_store.h"
#include "formstate/store_wait_budget.h"
#include "formstate/zel_form_sr.h"
#include "temp_folder.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PRAGMA integrity_check of the file, as SQLite reads it.
std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

class StoreFaults : public ::testing::Test {
 protected:
  StoreFaults() { application.exeName = (folder / "Cam.exe").string(); }

  // A run of the program: shows the window (restoring its geometry) and closes it
  // (saving it) with the store at path.
  struct Run {
    Run(const std::string& path, FakeApplication& app, std::chrono::milliseconds busy = 100ms)
        : Run(path, app, std::make_shared<StoreWaitBudget>(busy)) {}
    Run(const std::string& path, FakeApplication& app, std::shared_ptr<StoreWaitBudget> budget)
        : store(std::make_shared<SqliteUserStore>(path, std::move(budget))),
          formState(&form, app, TFormStateServices{store, nullptr, [] { return false; }}) {}
    FakeForm form;
    std::shared_ptr<SqliteUserStore> store;
    TZelFormSR formState;
  };

  // What a first run shows: the designed size, centred.
  static void ExpectDefaults(const FakeForm& form) {
    EXPECT_EQ(form.width, 1098);
    EXPECT_EQ(form.height, 708);
    EXPECT_EQ(form.left, (1920 - 1098) / 2);
    EXPECT_EQ(form.top, (1080 - 708) / 2);
    EXPECT_EQ(form.state, TWindowState::wsNormal);
  }

  TempFolder temp;
  const std::filesystem::path& folder = temp.path();
  FakeApplication application;
};

TEST_F(StoreFaults, FolderThatCannotBeWritten) {
  // Root passes permission checks, so the store's folder is a file here.
  std::ofstream(folder / "config") << "not a folder";
  const std::string path = (folder / "config" / "pavorik" / "user-store.sqlite3").string();
  Run run(path, application);
  run.formState.RestorePos();
  ExpectDefaults(run.form);
  EXPECT_FALSE(run.formState.SavePosValue("Width", 800));
  EXPECT_FALSE(run.formState.SaveRegINI("Camera", std::string("127.0.0.10")));
  EXPECT_EQ(run.formState.ReadRegINI("Camera", std::string("none")), "none");
  run.formState.SavePos();  // skipped without a word
  EXPECT_TRUE(application.exceptions.empty());
}

TEST_F(StoreFaults, StoreOnADiskMountedReadOnly) {
  const auto disk = folder / "disk";
  std::filesystem::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string path = (disk / "user-store.sqlite3").string();
  {
    Run first(path, application);
    first.formState.RestorePos();
    first.form.left = 10;
    first.form.top = 20;
    first.formState.SavePos();
  }
  const bool readOnly = ::mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k") == 0;
  if (readOnly) {
    Run second(path, application);
    second.formState.RestorePos();  // reads still work
    EXPECT_EQ(second.form.left, 10);
    EXPECT_EQ(second.form.top, 20);
    EXPECT_FALSE(second.formState.SaveRegINI("Camera", std::string("x")));
    second.form.left = 30;
    second.formState.SavePos();
    EXPECT_TRUE(application.exceptions.empty());
  }
  ::umount2(disk.c_str(), MNT_DETACH);
  ASSERT_TRUE(readOnly);
}

// A damaged store gives what can still be read, or the defaults; the save at close sets
// it aside as it was and starts a fresh store, which the next start reads.
TEST_F(StoreFaults, DamagedFilesAreSetAsideAndTheGeometryIsKeptAgain) {
  const std::string path = (folder / "user-store.sqlite3").string();
  {
    Run good(path, application);
    good.formState.RestorePos();
    good.form.left = 5;
    good.formState.SavePos();
  }
  const std::string whole = ReadFile(path);
  std::mt19937 rng(11);
  std::string random(whole.size(), '\0');
  for (char& c : random) c = static_cast<char>(rng());
  std::string flipped = whole;
  for (std::size_t i = 100; i < flipped.size(); i += 97) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  const std::pair<const char*, std::string> damages[] = {
      {"random bytes", random},
      {"cut after the header", whole.substr(0, 100)},
      {"cut in the middle", whole.substr(0, whole.size() / 2)},
      {"bytes flipped all over", flipped},
      {"a text file", "[Form1]\nWidth=800\n"},
  };
  for (const auto& [what, bytes] : damages) {
    SCOPED_TRACE(what);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    {
      Run run(path, application);
      run.formState.RestorePos();  // values that can still be read, or the defaults
      run.form.left = 99;
      run.formState.SavePos();
      (void)run.formState.ReadRegINI("Camera", std::string("none"));
    }
    Run next(path, application);
    next.formState.RestorePos();
    EXPECT_EQ(next.form.left, 99);
    EXPECT_EQ(IntegrityCheck(path), "ok");
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().find(".damaged-") != std::string::npos)
        kept.push_back(ReadFile(entry.path()));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0] == bytes) << "the damaged file was not kept as it was";
    EXPECT_TRUE(application.exceptions.empty());
  }
}

// A pipe that the parent and a child use to tell each other one byte at a time.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  int fd[2] = {-1, -1};
};

TEST_F(StoreFaults, LockedByAnotherProcess) {
  const std::string path = (folder / "user-store.sqlite3").string();
  {
    Run first(path, application);
    first.formState.RestorePos();
    first.form.left = 42;
    first.formState.SavePos();
  }
  Pipe locked, release;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    int ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
             sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    char byte = ok ? 'L' : 'E';
    (void)!::write(locked.fd[1], &byte, 1);
    (void)!::read(release.fd[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked.fd[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'L');
  {
    // The waits are counted, not slept.
    std::chrono::milliseconds waited{0};
    auto budget = std::make_shared<StoreWaitBudget>(2000ms, [&](std::chrono::milliseconds step) { waited += step; });
    Run run(path, application, budget);
    run.formState.RestorePos();
    ExpectDefaults(run.form);  // not readable while the other holds it
    EXPECT_FALSE(run.formState.SaveRegINI("Camera", std::string("x")));
    EXPECT_EQ(run.formState.ReadRegINI("Camera", std::string("none")), "none");
    run.form.left = 7;
    run.formState.SavePos();  // tried, without another wait
    // One bounded wait for the whole run, not one for each of its reads and writes.
    EXPECT_EQ(waited, 2000ms);
  }
  byte = 'R';
  ASSERT_EQ(::write(release.fd[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  Run after(path, application);
  after.formState.RestorePos();
  EXPECT_EQ(after.form.left, 42);  // the store was held, not damaged: still the same one
  EXPECT_TRUE(after.formState.SaveRegINI("Camera", std::string("x")));
  EXPECT_TRUE(application.exceptions.empty());
}

// A program killed (kill -9) while it saves in a loop: every next start opens a store
// that SQLite finds whole, each value as one of the saves wrote it, and can write again.
TEST_F(StoreFaults, KilledInTheMiddleOfItsWrites) {
  const std::string path = (folder / "user-store.sqlite3").string();
  std::mt19937 rng(5);
  int kills = 0, blocksFound = 0;
  long savesSeen = 0;
  for (int round = 0; round < 12; ++round) {
    Pipe started;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FakeApplication app;
      app.exeName = application.exeName;
      Run run(path, app, 5000ms);
      run.formState.ResetPos();
      char byte = 'S';
      (void)!::write(started.fd[1], &byte, 1);
      for (long i = 0;; ++i) {
        // Two geometries taken in turn, and one large value whose bytes all tell the save.
        const bool a = i % 2 == 0;
        run.form.left = a ? 100 : 200;
        run.form.top = a ? 100 : 200;
        run.form.width = a ? 800 : 1024;
        run.form.height = a ? 600 : 768;
        run.formState.SavePos();
        run.formState.SaveRegINI("Block", std::string(64 * 1024, static_cast<char>('a' + i % 26)));
        run.formState.SaveRegINI("Counter", static_cast<std::int32_t>(i));
      }
    }
    char byte = 0;
    ASSERT_EQ(::read(started.fd[0], &byte, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 200));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ++kills;

    // The next start. Each geometry value is saved on its own, so each is one save's
    // value, or missing: then the designed size, or the position centred for the size.
    Run next(path, application);
    next.formState.RestorePos();
    const int left = next.form.left, top = next.form.top, width = next.form.width, height = next.form.height;
    EXPECT_TRUE(width == 800 || width == 1024 || width == 1098) << width;
    EXPECT_TRUE(height == 600 || height == 768 || height == 708) << height;
    EXPECT_TRUE(left == 100 || left == 200 || left == (1920 - width) / 2) << left;
    EXPECT_TRUE(top == 100 || top == 200 || top == (1080 - height) / 2) << top;
    const std::string block = next.formState.ReadRegINI("Block", std::string());
    if (!block.empty()) {
      ++blocksFound;
      EXPECT_EQ(block.size(), 64u * 1024);
      EXPECT_EQ(block.find_first_not_of(block[0]), std::string::npos) << "a value mixed from two saves";
    }
    savesSeen = std::max<long>(savesSeen, next.formState.ReadRegINI("Counter", std::int32_t{0}));
    EXPECT_EQ(IntegrityCheck(path), "ok");
    EXPECT_TRUE(next.formState.SaveRegINI("AfterKill", std::int32_t{round}));
  }
  std::printf("%d kills during saves; %d next starts found the large value; the furthest save was number %ld\n", kills,
              blocksFound, savesSeen);
  EXPECT_GT(blocksFound, 0);
  EXPECT_TRUE(application.exceptions.empty());
}

}  // namespace
}  // namespace pavorik::testing
