#include "formstate/sqlite_user_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <vector>

#include "formstate/store_wait_budget.h"
#include "returns_in_child.h"
#include "temp_dir.h"

namespace pavorik {
namespace {

using testing::ReadAll;
using testing::ReturnsInChild;
using testing::TempFolder;
using testing::WriteAll;
using namespace std::chrono_literals;

// Names of the damaged stores set aside in a folder, sorted.
std::vector<std::string> SetAside(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".damaged-") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SqliteUserStoreTest : public ::testing::Test {
 protected:
  TempFolder dir;
  std::string dbPath = dir / "config/pavorik/user-store.sqlite3";
};

void ExecSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Values keep their type; key paths are names between '\', in any letter case.
TEST_F(SqliteUserStoreTest, WritesAndReadsTypedValuesUnderKeyPaths) {
  SqliteUserStore store(dbPath);
  const std::string big(1 << 20, 'x');
  const std::string withZero("a\0b", 3);
  ASSERT_TRUE(store.WriteValue("\\Software\\Cam\\Form1", "Width", TStoreValue::FromText("1098")));
  ASSERT_TRUE(store.WriteValue("Software\\Cam\\", "Flag", TStoreValue::FromNumber(-1)));
  ASSERT_TRUE(store.WriteValue("\\Software\\Cam", "Big", TStoreValue::FromText(big)));
  ASSERT_TRUE(store.WriteValue("\\Software\\Cam", "Zero", TStoreValue::FromText(withZero)));

  TStoreRead width = store.ReadValue("SOFTWARE\\cam\\form1", "WIDTH");
  EXPECT_EQ(width.Status, TStoreReadStatus::Found);
  EXPECT_EQ(width.Value.Type, TRegDataType::rdString);
  EXPECT_EQ(width.Value.Text, "1098");
  TStoreRead flag = store.ReadValue("\\\\Software\\\\Cam", "Flag");
  EXPECT_EQ(flag.Value.Type, TRegDataType::rdInteger);
  EXPECT_EQ(flag.Value.Number, -1);
  EXPECT_EQ(store.ReadValue("\\Software\\Cam", "Big").Value.Text, big);
  EXPECT_EQ(store.ReadValue("\\Software\\Cam", "Zero").Value.Text, withZero);

  // Overwriting changes the type too.
  ASSERT_TRUE(store.WriteValue("\\Software\\Cam\\Form1", "width", TStoreValue::FromNumber(5)));
  EXPECT_EQ(store.ReadValue("\\Software\\Cam\\Form1", "Width").Value.Type, TRegDataType::rdInteger);

  // Parents exist once a child was written; an empty key names nothing.
  EXPECT_TRUE(store.KeyExists("\\Software"));
  EXPECT_FALSE(store.KeyExists("\\Software\\Other"));
  EXPECT_EQ(store.ReadValue("\\Software", "Width").Status, TStoreReadStatus::NoValue);
  EXPECT_EQ(store.ReadValue("\\Software\\Other", "Width").Status, TStoreReadStatus::NoKey);
  EXPECT_FALSE(store.WriteValue("\\", "x", TStoreValue::FromText("1")));
  EXPECT_EQ(store.ReadValue("", "x").Status, TStoreReadStatus::Failed);
}

// What one program instance wrote, the next one reads.
TEST_F(SqliteUserStoreTest, NextInstanceReadsWhatTheFirstWrote) {
  ASSERT_TRUE(SqliteUserStore(dbPath).WriteValue("\\Software\\Cam", "Name", TStoreValue::FromText("Kamera")));
  EXPECT_EQ(SqliteUserStore(dbPath).ReadValue("\\Software\\Cam", "Name").Value.Text, "Kamera");
  EXPECT_EQ(std::filesystem::status(dbPath).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Reading or deleting never creates the database; deleting a missing value is no failure.
TEST_F(SqliteUserStoreTest, ReadsAndDeletesOfAnEmptyStoreCreateNothing) {
  SqliteUserStore store(dbPath);
  EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Status, TStoreReadStatus::NoKey);
  EXPECT_FALSE(store.KeyExists("\\Software\\Cam"));
  EXPECT_TRUE(store.DeleteValue("\\Software\\Cam", "x"));
  EXPECT_FALSE(std::filesystem::exists(dbPath));

  ASSERT_TRUE(store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("1")));
  EXPECT_TRUE(store.DeleteValue("\\Software\\Cam", "X"));
  EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Status, TStoreReadStatus::NoValue);
  EXPECT_TRUE(store.DeleteValue("\\Software\\Cam", "x"));
}

// Two processes writing at the same moment: every value of both arrives.
TEST_F(SqliteUserStoreTest, TwoInstancesWritingAtOnceLoseNothing) {
  constexpr int kValues = 60;
  auto writeAll = [&](const char* prefix) {
    SqliteUserStore store(dbPath, 20s);
    int written = 0;
    for (int i = 0; i < kValues; ++i) {
      std::string name = std::string(prefix) + std::to_string(i);
      written += store.WriteValue("\\Software\\Cam", name, TStoreValue::FromText(name)) ? 1 : 0;
    }
    return written;
  };
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(writeAll("child") == kValues ? 0 : 1);
  EXPECT_EQ(writeAll("parent"), kValues);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  SqliteUserStore store(dbPath);
  for (const char* prefix : {"child", "parent"}) {
    for (int i = 0; i < kValues; ++i) {
      std::string name = std::string(prefix) + std::to_string(i);
      EXPECT_EQ(store.ReadValue("\\Software\\Cam", name).Value.Text, name);
    }
  }
}

// A sound database that is not ours to write, or a folder, is neither read nor changed,
// nor set aside: it is not damaged.
TEST_F(SqliteUserStoreTest, RefusesFilesItMustNotTouch) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"newer schema",
       [](const std::string& p) {
         ExecSql(p,
                 "CREATE TABLE keys(path TEXT PRIMARY KEY); CREATE TABLE vals(path, name, type, data);"
                 "PRAGMA user_version = 2;");
       }},
      {"another program's database", [](const std::string& p) { ExecSql(p, "CREATE TABLE notes(t TEXT);"); }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directories(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder caseDir;
    const std::string path = caseDir / "store.sqlite3";
    c.make(path);
    const std::string before = std::filesystem::is_regular_file(path) ? ReadAll(path) : "";
    SqliteUserStore store(path, 50ms);
    EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Status, TStoreReadStatus::Failed);
    EXPECT_FALSE(store.KeyExists("\\Software\\Cam"));
    EXPECT_FALSE(store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("1")));
    EXPECT_FALSE(store.DeleteValue("\\Software\\Cam", "x"));
    EXPECT_FALSE(store.LastError().empty());
    if (std::filesystem::is_regular_file(path)) {
      EXPECT_EQ(ReadAll(path), before);
    }
    EXPECT_EQ(SetAside(caseDir.path()), std::vector<std::string>{});
  }
}

// A damaged store is moved aside for the user to look at, under a name that tells when,
// never over one set aside earlier; the write then starts a fresh store. Reads leave it
// where it is.
TEST_F(SqliteUserStoreTest, DamagedStoreIsSetAsideForAFreshOne) {
  const std::string folder = std::filesystem::path(dbPath).parent_path().string();
  std::filesystem::create_directories(folder);
  const std::string damages[] = {std::string(4096, '\x5a') + "not sqlite", "[Form1]\nWidth=800\n"};
  for (std::size_t i = 0; i < std::size(damages); ++i) {
    WriteAll(dbPath, damages[i]);
    SqliteUserStore store(dbPath);
    EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Status, TStoreReadStatus::Failed);
    EXPECT_EQ(SetAside(folder).size(), i);
    const std::string value = "v" + std::to_string(i);
    ASSERT_TRUE(store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText(value))) << store.LastError();
    EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Value.Text, value);
  }
  const auto aside = SetAside(folder);
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> kept;
  for (const auto& name : aside) {
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(user-store\.sqlite3\.damaged-\d{8}T\d{6}Z(-\d+)?)"))) << name;
    kept.push_back(ReadAll(folder + "/" + name));
  }
  EXPECT_TRUE(std::is_permutation(kept.begin(), kept.end(), std::begin(damages))) << "not kept as they were";
}

// A FIFO, a device or a folder where the file should be, also behind a symbolic link: opening
// or reading it could block or act on the device, so it is refused without being opened,
// and nothing is made beside it.
TEST_F(SqliteUserStoreTest, RefusesWhatIsNotARegularFileWithoutOpeningIt) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&, const std::string&)> make;  // (path, a spare name beside it)
  } cases[] = {
      {"a FIFO", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600) == 0; }},
      {"a link to a FIFO",
       [](const std::string& p, const std::string& spare) {
         return ::mkfifo(spare.c_str(), 0600) == 0 && ::symlink(spare.c_str(), p.c_str()) == 0;
       }},
      {"a character device (null)",
       [](const std::string& p, const std::string&) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
      {"a link to a folder",
       [](const std::string& p, const std::string& spare) {
         return std::filesystem::create_directory(spare) && ::symlink(spare.c_str(), p.c_str()) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder caseDir;
    const std::string path = caseDir / "store.sqlite3";
    if (!c.make(path, caseDir / "target")) {
      std::printf("skipped: cannot make %s here\n", c.what);
      continue;
    }
    const auto touchAll = [&] {
      SqliteUserStore store(path, 50ms);
      (void)store.ReadValue("\\Software\\Cam", "x");
      (void)store.KeyExists("\\Software\\Cam");
      (void)store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("1"));
      (void)store.DeleteValue("\\Software\\Cam", "x");
    };
    ASSERT_TRUE(ReturnsInChild(touchAll, 20s)) << "the store blocked on it";

    SqliteUserStore store(path, 50ms);
    EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Status, TStoreReadStatus::Failed);
    EXPECT_FALSE(store.KeyExists("\\Software\\Cam"));
    EXPECT_FALSE(store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("1")));
    EXPECT_NE(store.LastError().find("not a regular file"), std::string::npos) << store.LastError();
    EXPECT_FALSE(store.DeleteValue("\\Software\\Cam", "x"));
    EXPECT_FALSE(std::filesystem::is_regular_file(path));
    for (const auto& entry : std::filesystem::directory_iterator(caseDir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "store.sqlite3" || name == "target") << "made beside it: " << name;
    }
  }
}

// Another program holding the database past the timeout: reads fail, writes give false,
// and both work again once it lets go.
TEST_F(SqliteUserStoreTest, LockedPastTimeoutFailsAndRecovers) {
  SqliteUserStore store(dbPath, 30ms);
  ASSERT_TRUE(store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("1")));

  sqlite3* locker = nullptr;
  ASSERT_EQ(sqlite3_open(dbPath.c_str(), &locker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Status, TStoreReadStatus::Failed);
  EXPECT_FALSE(store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("2")));
  ASSERT_EQ(sqlite3_exec(locker, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(locker);

  EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Value.Text, "1");
  EXPECT_TRUE(store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("2")));
  EXPECT_EQ(store.ReadValue("\\Software\\Cam", "x").Value.Text, "2");
}

// Store objects of one process share one wait: once another program was found holding the
// database for the whole of it, no later read or write of any of them waits again, and
// each works again, at once, when the other lets go.
TEST_F(SqliteUserStoreTest, OneWaitInAllForAStoreThatStaysLocked) {
  std::chrono::milliseconds waited{0};
  auto budget = std::make_shared<StoreWaitBudget>(500ms, [&](std::chrono::milliseconds step) { waited += step; });
  SqliteUserStore first(dbPath, budget), second(dbPath, budget);
  ASSERT_TRUE(first.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("1")));
  EXPECT_EQ(waited, 0ms);

  sqlite3* locker = nullptr;
  ASSERT_EQ(sqlite3_open(dbPath.c_str(), &locker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(first.ReadValue("\\Software\\Cam", "x").Status, TStoreReadStatus::Failed);
  EXPECT_EQ(waited, 500ms);
  EXPECT_EQ(second.ReadValue("\\Software\\Cam", "x").Status, TStoreReadStatus::Failed);
  EXPECT_FALSE(second.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("2")));
  EXPECT_FALSE(first.DeleteValue("\\Software\\Cam", "x"));
  EXPECT_EQ(waited, 500ms);
  ASSERT_EQ(sqlite3_exec(locker, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(locker);

  EXPECT_TRUE(second.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("2")));
  EXPECT_EQ(first.ReadValue("\\Software\\Cam", "x").Value.Text, "2");
  EXPECT_EQ(waited, 500ms);
  EXPECT_EQ(SetAside(dir / "config/pavorik"), std::vector<std::string>{});  // held is not damaged
}

// Rows this store did not write (an unknown type, a number out of range) read as a type
// nobody asks for, never as a wrong value.
TEST_F(SqliteUserStoreTest, ForeignRowsReadAsUnknownType) {
  SqliteUserStore store(dbPath);
  ASSERT_TRUE(store.WriteValue("\\Software\\Cam", "x", TStoreValue::FromText("1")));
  ExecSql(dbPath,
          "INSERT INTO vals VALUES('Software\\Cam', 'bin', 3, x'00ff');"
          "INSERT INTO vals VALUES('Software\\Cam', 'wide', 4, 8589934592);"
          "INSERT INTO vals VALUES('Software\\Cam', 'textAsNumber', 4, '12');");
  for (const char* name : {"bin", "wide", "textAsNumber"}) {
    TStoreRead r = store.ReadValue("\\Software\\Cam", name);
    EXPECT_EQ(r.Status, TStoreReadStatus::Found) << name;
    EXPECT_EQ(r.Value.Type, TRegDataType::rdUnknown) << name;
  }
}

}  // namespace
}  // namespace pavorik
