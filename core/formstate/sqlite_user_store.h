#pragma once
// The per-user store kept in an SQLite database file. Every write is one transaction, so
// a crash or a second program writing at the same time loses nothing. A database that
// cannot be opened, stays locked past the wait budget, carries a newer schema or belongs
// to someone else is never changed: reads report Failed (their callers fall back to
// defaults) and writes return false. A damaged file (or one that is no database) is set
// aside for the user to inspect, and a write starts a fresh store.
#include <chrono>
#include <memory>
#include <string>

#include "formstate/store_wait_budget.h"
#include "formstate/user_store.h"

namespace pavorik {

class SqliteUserStore : public TUserStore {
 public:
  static constexpr int kSchemaVersion = 1;

  static constexpr std::chrono::milliseconds kDefaultWait{2000};

  // databasePath: the database file; its folder is created on the first write.
  // busyTimeout: how long this object waits for another program holding the database,
  // all its operations together.
  explicit SqliteUserStore(std::string databasePath, std::chrono::milliseconds busyTimeout = kDefaultWait);
  // As above, with a wait shared with other store objects (one per process, say).
  SqliteUserStore(std::string databasePath, std::shared_ptr<StoreWaitBudget> waitBudget);

  const std::string& DatabasePath() const { return FDatabasePath; }
  // Text of the last failure, for diagnostics; empty after a success.
  const std::string& LastError() const { return FLastError; }

  bool KeyExists(const std::string& key) override;
  TStoreRead ReadValue(const std::string& key, const std::string& name) override;
  bool WriteValue(const std::string& key, const std::string& name, const TStoreValue& value) override;
  bool DeleteValue(const std::string& key, const std::string& name) override;

 private:
  TStoreRead Read(const std::string& key, const std::string* name);
  bool Write(const std::string& key, const std::string& name, const TStoreValue* value);

  std::string FDatabasePath;
  std::shared_ptr<StoreWaitBudget> FWaitBudget;
  std::string FLastError;
};

}  // namespace pavorik
