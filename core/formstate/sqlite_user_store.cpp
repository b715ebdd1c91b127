/*
 * Keeps the per-user store in an SQLite file with two tables: keys lists every key path and its
 * parents, and vals holds each value by path and name together with a type tag. Every read or
 * write opens its own connection through OpenDatabase, whose busy handler draws its waits from the
 * shared StoreWaitBudget. The work then runs in one transaction, which a Transaction guard rolls
 * back on any early return. CheckSchema runs first in each transaction, so a database with a newer
 * schema or foreign tables is neither read nor changed. A write that finds the file damaged sets
 * it aside and tries once more on a fresh file.
 */
#include "formstate/sqlite_user_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "formstate/damaged_file.h"
#include "formstate/key_path.h"

namespace pavorik {

namespace {

// The key and each of its parents, root first, in the stored form "a\b\c".
std::vector<std::string> KeyChain(const std::vector<std::string>& parts) {
  // For the parts a, b, c the chain is "a", "a\b", "a\b\c"; the last entry is the key's own stored
  // path.
  std::vector<std::string> chain;
  std::string path;
  for (const auto& p : parts) {
    if (!path.empty()) path.push_back('\\');
    path += p;
    chain.push_back(path);
  }
  return chain;
}

struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    // Runs on every return of the function holding the Connection, after the Statements and
    // Transaction declared later in that function have been destroyed.
    if (db != nullptr) sqlite3_close_v2(db);
  }
};

// Keeps the first failing result code: once preparing or binding has failed, later binds are
// skipped and Step returns that code without running.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : FDb(db) { FRc = sqlite3_prepare_v2(db, sql, -1, &FStmt, nullptr); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(FStmt); }

  bool Ok() const { return FRc == SQLITE_OK && FStmt != nullptr; }
  void BindText(int index, const std::string& text) {
    // A length beyond int cannot be passed to sqlite3_bind_text, so it fails as SQLITE_TOOBIG
    // rather than being cut short by the cast.
    if (Ok() && text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) FRc = SQLITE_TOOBIG;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the bound string need not outlive the call.
    if (Ok()) FRc = sqlite3_bind_text(FStmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void BindInt(int index, sqlite3_int64 value) {
    if (Ok()) FRc = sqlite3_bind_int64(FStmt, index, value);
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return Ok() ? sqlite3_step(FStmt) : FRc; }
  sqlite3_stmt* Raw() const { return FStmt; }
  // Returns the connection's latest message, so it describes this statement only when called right
  // after the call that failed.
  const char* Error() const { return sqlite3_errmsg(FDb); }

 private:
  sqlite3* FDb;
  sqlite3_stmt* FStmt = nullptr;
  int FRc = SQLITE_OK;
};

// SQLITE_OK or the error's code.
int Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return rc;
  // Prefers the message that sqlite3_exec allocated, which sqlite3_free then releases.
  error = message != nullptr ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return rc;
}

// Whether a result says that the file itself is damaged, rather than held by another
// program, unreadable or full.
bool IsDamage(int rc) {
  // Extended result codes are turned on for every connection, so the low byte gives the primary
  // code: SQLITE_CORRUPT_VTAB (267) masks to SQLITE_CORRUPT (11).
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Ends an open transaction unless it was committed.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : FDb(db) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    // Autocommit is off only while a transaction is open, so nothing is rolled back after a COMMIT
    // or after a BEGIN that failed.
    if (!sqlite3_get_autocommit(FDb)) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* FDb;
};

// NOCASE makes paths and names compare without regard to ASCII case, so "Software" and "software"
// are one key; user_version marks the file as one of ours.
constexpr const char* kCreateSchema =
    "CREATE TABLE keys(path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY) WITHOUT ROWID;"
    "CREATE TABLE vals(path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, data, PRIMARY KEY(path, name)) WITHOUT ROWID;"
    "PRAGMA user_version = 1;";

enum class SchemaState { Ours, Empty, Refused, Damaged };

// Inside a transaction: whether the database is ours, still empty, one we must not touch,
// or no sound database at all.
SchemaState CheckSchema(sqlite3* db, std::string& error) {
  // A step that fails with a damage code gives Damaged; any other failure gives Refused.
  Statement version(db, "PRAGMA user_version");
  int rc = version.Step();
  if (rc != SQLITE_ROW) {
    error = version.Error();
    return IsDamage(rc) ? SchemaState::Damaged : SchemaState::Refused;
  }
  int userVersion = sqlite3_column_int(version.Raw(), 0);
  if (userVersion == SqliteUserStore::kSchemaVersion) return SchemaState::Ours;
  if (userVersion > SqliteUserStore::kSchemaVersion) {
    error = "the store was written by a newer version (schema " + std::to_string(userVersion) + ")";
    return SchemaState::Refused;
  }
  // Version 0 alone cannot tell a new empty file from another program's database, so a single
  // table of any kind is enough to refuse it.
  Statement tables(db, "SELECT count(*) FROM sqlite_master");
  rc = tables.Step();
  if (rc != SQLITE_ROW) {
    error = tables.Error();
    return IsDamage(rc) ? SchemaState::Damaged : SchemaState::Refused;
  }
  if (sqlite3_column_int(tables.Raw(), 0) == 0) return SchemaState::Empty;
  error = "the database holds tables of another program";
  return SchemaState::Refused;
}

// How one attempt at a write ended.
enum class Outcome { Done, Failed, Damaged };

Outcome FailedWith(int rc) { return IsDamage(rc) ? Outcome::Damaged : Outcome::Failed; }

// Inside a transaction: whether SQLite finds the whole database sound.
Outcome CheckIntact(sqlite3* db, std::string& error) {
  // The argument 1 limits the report to its first problem, so one row comes back: "ok" or a
  // description.
  Statement check(db, "PRAGMA integrity_check(1)");
  const int rc = check.Step();
  if (rc != SQLITE_ROW) {
    error = check.Error();
    return FailedWith(rc);
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.Raw(), 0));
  if (text != nullptr && std::string_view(text) == "ok") return Outcome::Done;
  error = std::string("the store is damaged: ") + (text != nullptr ? text : "");
  return Outcome::Damaged;
}

bool MakeFolders(const std::filesystem::path& folder, std::string& error) {
  // The recursion climbs parent_path until it reaches an existing folder or an empty path, then
  // creates the folders on its way back down.
  if (folder.empty()) return true;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  if (!MakeFolders(folder.parent_path(), error)) return false;
  // EEXIST covers another process creating the same folder in between; 0700 keeps new folders
  // private to the user.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

enum class FileKind { Missing, Regular, Unusable };

// What the store's path names, found without opening it: opening a FIFO blocks until a
// writer comes, and a device is not ours to open at all. Links are followed.
FileKind KindOf(const std::string& path, struct stat& info, std::string& error) {
  // stat, unlike open, does not block on a FIFO; any error other than ENOENT makes the path
  // Unusable and puts errno's text into the message.
  info = {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) return FileKind::Regular;
    error = path + " is not a regular file";
    return FileKind::Unusable;
  }
  if (errno == ENOENT) return FileKind::Missing;
  error = "cannot reach " + path + ": " + std::strerror(errno);
  return FileKind::Unusable;
}

}  // namespace

// Gives this object a budget of its own, so only its own operations spend busyTimeout.
SqliteUserStore::SqliteUserStore(std::string databasePath, std::chrono::milliseconds busyTimeout)
    : SqliteUserStore(std::move(databasePath), std::make_shared<StoreWaitBudget>(busyTimeout)) {}

SqliteUserStore::SqliteUserStore(std::string databasePath, std::shared_ptr<StoreWaitBudget> waitBudget)
    : FDatabasePath(std::move(databasePath)), FWaitBudget(std::move(waitBudget)) {}

namespace {

// The busy handler of SQLite: returning nonzero retries the locked operation, and zero makes it
// fail with SQLITE_BUSY.
int WaitWhileHeld(void* budget, int attempt) {
  return static_cast<StoreWaitBudget*>(budget)->WaitBeforeRetry(attempt) ? 1 : 0;
}

// Opens the database; for a write the folder and an empty private file are created first.
bool OpenDatabase(const std::string& path, bool write, StoreWaitBudget& budget, Connection& connection,
                  std::string& error) {
  if (path.empty()) {
    error = "no store path";
    return false;
  }
  if (write) {
    if (!MakeFolders(std::filesystem::path(path).parent_path(), error)) return false;
    // Settings are private to the user; an existing file keeps its mode.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = "cannot open " + path + ": " + std::strerror(errno);
      return false;
    }
    ::close(fd);
  }
  // A read never creates anything; Read has already used KindOf to turn a missing file into NoKey.
  int flags = write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
  int rc = sqlite3_open_v2(path.c_str(), &connection.db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 may return a handle even when it fails; that handle's message is more
    // specific, and the Connection still closes it.
    error = connection.db != nullptr ? sqlite3_errmsg(connection.db) : sqlite3_errstr(rc);
    return false;
  }
  sqlite3_extended_result_codes(connection.db, 1);
  // The budget goes in as a raw pointer; the store's shared_ptr keeps it alive while the
  // connection lives.
  sqlite3_busy_handler(connection.db, WaitWhileHeld, &budget);
  return true;
}

}  // namespace

TStoreRead SqliteUserStore::Read(const std::string& key, const std::string* name) {
  FLastError.clear();
  TStoreRead result;
  auto parts = formstate::SplitKeyPath(key);
  // A key made only of separators names nothing, so the result keeps its default status.
  if (parts.empty()) {
    FLastError = "empty key path";
    return result;
  }
  struct stat info {};
  switch (KindOf(FDatabasePath, info, FLastError)) {
    case FileKind::Missing:  // nothing was ever written: every key is missing
      result.Status = TStoreReadStatus::NoKey;
      return result;
    case FileKind::Unusable: return result;
    case FileKind::Regular: break;
  }
  Connection connection;
  if (!OpenDatabase(FDatabasePath, false, *FWaitBudget, connection, FLastError)) return result;
  sqlite3* db = connection.db;
  // Declared before BEGIN so that any return after it ends the read transaction, in which the
  // schema check and the queries all see one state of the file.
  Transaction guard(db);
  if (Exec(db, "BEGIN", FLastError) != SQLITE_OK) return result;
  SchemaState schema = CheckSchema(db, FLastError);
  if (schema == SchemaState::Refused || schema == SchemaState::Damaged) return result;
  if (schema == SchemaState::Empty) {
    result.Status = TStoreReadStatus::NoKey;
    return result;
  }
  const std::string path = KeyChain(parts).back();

  if (name != nullptr) {
    Statement select(db, "SELECT type, data FROM vals WHERE path = ?1 AND name = ?2");
    select.BindText(1, path);
    select.BindText(2, *name);
    int rc = select.Step();
    if (rc == SQLITE_ROW) {
      sqlite3_stmt* row = select.Raw();
      int type = sqlite3_column_int(row, 0);
      int storage = sqlite3_column_type(row, 1);
      result.Status = TStoreReadStatus::Found;
      // The stored type tag and the storage class must agree, and a number must fit in int32. Any
      // other row, say an integer 2147483648, is Found with an empty value.
      if (type == static_cast<int>(TRegDataType::rdString) && storage == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        result.Value = TStoreValue::FromText(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, 1))));
      } else if (type == static_cast<int>(TRegDataType::rdInteger) && storage == SQLITE_INTEGER &&
                 sqlite3_column_int64(row, 1) >= std::numeric_limits<std::int32_t>::min() &&
                 sqlite3_column_int64(row, 1) <= std::numeric_limits<std::int32_t>::max()) {
        result.Value = TStoreValue::FromNumber(static_cast<std::int32_t>(sqlite3_column_int64(row, 1)));
      } else {
        result.Value = TStoreValue{};  // a type this store does not read
      }
      return result;
    }
    if (rc != SQLITE_DONE) {
      FLastError = select.Error();
      result.Status = TStoreReadStatus::Failed;
      return result;
    }
  }
  // Reached when name is null or the value is absent; the key's row then decides between NoValue
  // and NoKey.
  Statement exists(db, "SELECT 1 FROM keys WHERE path = ?1");
  exists.BindText(1, path);
  int rc = exists.Step();
  if (rc == SQLITE_ROW) {
    result.Status = TStoreReadStatus::NoValue;
  } else if (rc == SQLITE_DONE) {
    result.Status = TStoreReadStatus::NoKey;
  } else {
    FLastError = exists.Error();
    result.Status = TStoreReadStatus::Failed;
  }
  return result;
}

bool SqliteUserStore::KeyExists(const std::string& key) {
  // With no name, Read answers NoValue exactly when the key's row exists, so only that status
  // means the key is there.
  TStoreRead r = Read(key, nullptr);
  return r.Status == TStoreReadStatus::NoValue;
}

TStoreRead SqliteUserStore::ReadValue(const std::string& key, const std::string& name) { return Read(key, &name); }

namespace {

// One write in one transaction. A damaged file is reported, not changed.
Outcome WriteOnce(const std::string& file, StoreWaitBudget& budget, const std::vector<std::string>& chain,
                  const std::string& name, const TStoreValue* value, std::string& error) {
  Connection connection;
  // For a write, OpenDatabase also creates the folders and the file.
  if (!OpenDatabase(file, true, budget, connection, error)) return Outcome::Failed;
  sqlite3* db = connection.db;
  Transaction guard(db);
  // IMMEDIATE takes the write lock up front, so two writers queue instead of failing late.
  if (int rc = Exec(db, "BEGIN IMMEDIATE", error); rc != SQLITE_OK) return FailedWith(rc);
  switch (CheckSchema(db, error)) {
    case SchemaState::Refused: return Outcome::Failed;
    case SchemaState::Damaged: return Outcome::Damaged;
    case SchemaState::Ours: {
      // A damaged file can still open and take a write that then never reads back; the
      // store is small, so every write checks it whole first.
      const Outcome intact = CheckIntact(db, error);
      if (intact != Outcome::Done) return intact;
      break;
    }
    case SchemaState::Empty:
      // A delete needs no schema, so an empty database is left without tables.
      if (value == nullptr) return Outcome::Done;
      if (int rc = Exec(db, kCreateSchema, error); rc != SQLITE_OK) return FailedWith(rc);
      break;
  }

  if (value == nullptr) {
    // Removes only the value; the key rows stay, so the key still exists afterwards.
    Statement del(db, "DELETE FROM vals WHERE path = ?1 AND name = ?2");
    del.BindText(1, chain.back());
    del.BindText(2, name);
    if (int rc = del.Step(); rc != SQLITE_DONE) {
      error = del.Error();
      return FailedWith(rc);
    }
  } else {
    // Each ancestor gets its row too, so KeyExists on "a" is true after a write to "a\b"; rows
    // that are already there are kept.
    for (const auto& path : chain) {
      Statement insert(db, "INSERT INTO keys(path) VALUES(?1) ON CONFLICT DO NOTHING");
      insert.BindText(1, path);
      if (int rc = insert.Step(); rc != SQLITE_DONE) {
        error = insert.Error();
        return FailedWith(rc);
      }
    }
    Statement upsert(db,
                     "INSERT INTO vals(path, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(path, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.BindText(1, chain.back());
    upsert.BindText(2, name);
    // The enum's number becomes the type tag that Read compares against.
    upsert.BindInt(3, static_cast<int>(value->Type));
    if (value->Type == TRegDataType::rdString) {
      upsert.BindText(4, value->Text);
    } else {
      upsert.BindInt(4, value->Number);
    }
    if (int rc = upsert.Step(); rc != SQLITE_DONE) {
      error = upsert.Error();
      return FailedWith(rc);
    }
  }
  // After COMMIT, autocommit is back on and the guard does nothing; if the transaction is still
  // open after a failed COMMIT, the guard rolls it back.
  if (int rc = Exec(db, "COMMIT", error); rc != SQLITE_OK) return FailedWith(rc);
  return Outcome::Done;
}

}  // namespace

bool SqliteUserStore::Write(const std::string& key, const std::string& name, const TStoreValue* value) {
  FLastError.clear();
  auto parts = formstate::SplitKeyPath(key);
  if (parts.empty()) {
    FLastError = "empty key path";
    return false;
  }
  // Checked before the file is touched, so an unsupported type never creates the store.
  if (value != nullptr && value->Type != TRegDataType::rdString && value->Type != TRegDataType::rdInteger) {
    FLastError = "unsupported value type";
    return false;
  }
  const auto chain = KeyChain(parts);
  // A damaged store would refuse every later write, in every later run: it is set aside
  // for the user, and the write goes into a fresh one.
  constexpr int kAttempts = 2;
  // At most two passes: one that may find damage and set the file aside, and one on the fresh
  // file. Damage on the second pass ends at the final return false.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    FLastError.clear();
    struct stat found {};
    const FileKind kind = KindOf(FDatabasePath, found, FLastError);
    // FLastError already holds KindOf's message.
    if (kind == FileKind::Unusable) return false;
    // Deleting from a store that was never written needs no file.
    if (value == nullptr && kind == FileKind::Missing) return true;
    const Outcome outcome = WriteOnce(FDatabasePath, *FWaitBudget, chain, name, value, FLastError);
    // Done and Failed end the loop here; only Damaged goes on to set the file aside.
    if (outcome != Outcome::Damaged) return outcome == Outcome::Done;
    std::string asideError;
    // found is the stat taken at the start of this pass and goes with the current time; if the
    // file cannot be set aside, that reason is added to the damage message.
    if (!formstate::SetDamagedFileAside(FDatabasePath, found, std::time(nullptr), asideError)) {
      FLastError += "; " + asideError;
      return false;
    }
  }
  return false;
}

bool SqliteUserStore::WriteValue(const std::string& key, const std::string& name, const TStoreValue& value) {
  return Write(key, name, &value);
}

bool SqliteUserStore::DeleteValue(const std::string& key, const std::string& name) { return Write(key, name, nullptr); }

}  // namespace pavorik
