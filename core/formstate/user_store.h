#pragma once
// The current user's hierarchical store of typed values: the registry branch of the
// current user on Windows, an SQLite database elsewhere. Keys are paths of names
// separated by '\'; each key holds named values of a type.
#include <cstdint>
#include <string>

namespace pavorik {

// Value types, numbered as the registry numbers them.
enum class TRegDataType : int {
  rdUnknown = 0,
  rdString = 1,   // text
  rdInteger = 4,  // 32-bit number
};

struct TStoreValue {
  TRegDataType Type = TRegDataType::rdUnknown;
  std::string Text;         // rdString
  std::int32_t Number = 0;  // rdInteger

  static TStoreValue FromText(std::string text) { return {TRegDataType::rdString, std::move(text), 0}; }
  static TStoreValue FromNumber(std::int32_t number) { return {TRegDataType::rdInteger, {}, number}; }
};

enum class TStoreReadStatus {
  Found,    // the value exists; Value holds it
  NoKey,    // the key does not exist
  NoValue,  // the key exists without a value of that name
  Failed,   // the store could not be read (locked, damaged, foreign, newer)
};

struct TStoreRead {
  TStoreReadStatus Status = TStoreReadStatus::Failed;
  TStoreValue Value;
};

// Key paths may start with '\' (absolute under the root, the only kind there is) and may
// end with one; repeated separators count as one. Names are compared without regard to
// ASCII case, as the registry does. No operation throws; every failure is a result.
// Owner thread only for one instance; several instances, in one process or several, may
// use the same store at once.
class TUserStore {
 public:
  virtual ~TUserStore() = default;

  // Whether the key exists (opening it without creating it).
  virtual bool KeyExists(const std::string& key) = 0;

  virtual TStoreRead ReadValue(const std::string& key, const std::string& name) = 0;

  // Creates the key and its parents when missing and writes the value, all or nothing.
  virtual bool WriteValue(const std::string& key, const std::string& name, const TStoreValue& value) = 0;

  // Removes the value; true when it is gone afterwards (also when it never existed).
  virtual bool DeleteValue(const std::string& key, const std::string& name) = 0;
};

}  // namespace pavorik
