#pragma once
// Windows only: the per-user store in the registry itself, under HKEY_CURRENT_USER. Texts are
// UTF-8 here and UTF-16 at the registry; rdString is REG_SZ and rdInteger REG_DWORD.
#include <windows.h>

#include <string>

#include "formstate/user_store.h"

namespace pavorik {

class RegistryUserStore : public TUserStore {
 public:
  // root: the branch that the key paths start from; tests give another.
  explicit RegistryUserStore(HKEY root = HKEY_CURRENT_USER) : FRoot(root) {}

  // Text of the last failure, for diagnostics; empty after a success.
  const std::string& LastError() const { return FLastError; }

  bool KeyExists(const std::string& key) override;
  TStoreRead ReadValue(const std::string& key, const std::string& name) override;
  bool WriteValue(const std::string& key, const std::string& name, const TStoreValue& value) override;
  bool DeleteValue(const std::string& key, const std::string& name) override;

 private:
  HKEY FRoot;
  std::string FLastError;
};

namespace formstate {

// A key path of the store as the registry takes it: UTF-16, without leading, trailing or
// repeated separators. Empty for the root itself.
std::wstring RegistryKeyPath(const std::string& key);

}  // namespace formstate

}  // namespace pavorik
