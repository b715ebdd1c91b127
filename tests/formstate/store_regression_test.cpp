// Faults that fuzzing found in the per-user store, each kept here so it stays mended.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formstate/sqlite_user_store.h"
#include "temp_dir.h"

namespace pavorik {
namespace {

using testing::ReadAll;
using testing::TempFolder;

// A store whose rows are out of their key order: the table was filled under one
// collation and its definition then claims another, as a damaged page can make it.
void WriteDamagedStore(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const char* sql =
      "CREATE TABLE keys(path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY) WITHOUT ROWID;"
      "CREATE TABLE vals(path TEXT NOT NULL COLLATE BINARY, name TEXT NOT NULL COLLATE BINARY,"
      " type INTEGER NOT NULL, data, PRIMARY KEY(path, name)) WITHOUT ROWID;"
      "PRAGMA user_version = 1;"
      "INSERT INTO keys VALUES('Software'),('Software\\Cam'),('Software\\Cam\\Form1');"
      "INSERT INTO vals VALUES('Software\\Cam\\Form1','Width',1,'800'),('Software\\Cam\\Form1','Top',1,'5'),"
      "('Software\\Cam\\Form1','left',1,'7'),('Software\\Cam\\Form1','Height',1,'600'),"
      "('Software\\Cam\\Form1','maximized',1,'0'),('Software\\Cam','Zeta',1,'z'),('Software\\Cam','alpha',1,'a');"
      "PRAGMA writable_schema = ON;"
      "UPDATE sqlite_schema SET sql = replace(sql, 'COLLATE BINARY', 'COLLATE NOCASE') WHERE name = 'vals';";
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Found by fuzzing the database file: a write into a store whose rows are out of order
// reported success, yet the value could not be read back. Such a store is damaged: it is
// set aside as it was, and the writes go into a fresh store that reads them back.
TEST(StoreRegression, WriteIntoAStoreWithRowsOutOfOrderStartsAFreshStore) {
  TempFolder dir;
  const std::string path = dir / "user-store.sqlite3";
  WriteDamagedStore(path);
  const std::string before = ReadAll(path);
  SqliteUserStore store(path);
  for (const char* name : {"Left", "TOP", "Zeta", "beta", "Width"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(store.WriteValue("\\Software\\Cam\\Form1", name, TStoreValue::FromText("1"))) << store.LastError();
    EXPECT_EQ(store.ReadValue("\\Software\\Cam\\Form1", name).Value.Text, "1");
  }
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) kept.push_back(ReadAll(entry.path()));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0] == before) << "the damaged file was not kept as it was";
}

}  // namespace
}  // namespace pavorik
