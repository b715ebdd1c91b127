#pragma once
// Where a test's component keeps the user's data: the platform's own per-user store and
// logon start, in a place of this test alone. Linux: an SQLite store and autostart entries
// in the test's folder. Windows: the registry, below a key of the test's own.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "formstate/zel_form_sr.h"
#include "temp_dir.h"
#ifdef _WIN32
#include "formstate/registry_user_store.h"
#include "formstate/run_key_autostart.h"
#include "scratch_registry_key.h"
#else
#include "formstate/sqlite_user_store.h"
#include "formstate/xdg_autostart.h"
#endif

namespace pavorik::testing {

class TestUserData {
 public:
  explicit TestUserData([[maybe_unused]] const TempFolder& dir)
#ifndef _WIN32
      : storePath(dir / "config/pavorik/user-store.sqlite3"),
        autostartDir(dir / "config/autostart")
#endif
  {
  }

  // A fresh store object on the test's data, as a new run of the program makes one.
  std::shared_ptr<TUserStore> Store() const {
#ifdef _WIN32
    return std::make_shared<RegistryUserStore>(root.Handle());
#else
    return std::make_shared<SqliteUserStore>(storePath);
#endif
  }

  std::shared_ptr<TAutostart> Autostart() const {
#ifdef _WIN32
    return std::make_shared<RunKeyAutostart>(root.Handle());
#else
    return std::make_shared<XdgAutostart>(autostartDir);
#endif
  }

  TFormStateServices Services() const { return {Store(), Autostart(), nullptr}; }

  // Nothing was written: no store file, no key below the test's own.
  bool Untouched() const {
#ifdef _WIN32
    DWORD keys = 0, values = 0;
    return RegQueryInfoKeyW(root.Handle(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr,
                            nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           keys == 0 && values == 0;
#else
    return !std::filesystem::exists(storePath) && !std::filesystem::exists(autostartDir);
#endif
  }

  // Everything the store holds is gone.
  void Clear() {
#ifdef _WIN32
    RegDeleteTreeW(root.Handle(), nullptr);
#else
    std::filesystem::remove(storePath);
#endif
  }

  // The command line registered to start at logon under the run name, as it stands in the
  // Run value or the entry's Exec line; nothing when there is no registration.
  std::optional<std::string> Registered(const std::string& runName) const {
#ifdef _WIN32
    const TStoreRead read = RegistryUserStore(root.Handle()).ReadValue(RunKeyAutostart::kRunKey, runName);
    if (read.Status != TStoreReadStatus::Found) return std::nullopt;
    return read.Value.Text;
#else
    const std::string path = autostartDir + "/" + runName + ".desktop";
    if (!std::filesystem::exists(path)) return std::nullopt;
    const std::string entry = ReadAll(path);
    const auto exec = entry.find("\nExec=");
    if (exec == std::string::npos) return std::string();
    const auto start = exec + 6;
    return entry.substr(start, entry.find('\n', start) - start);
#endif
  }

  std::size_t RegistrationCount() const {
#ifdef _WIN32
    HKEY run = nullptr;
    DWORD values = 0;
    if (RegOpenKeyExW(root.Handle(), WideFromUtf8(RunKeyAutostart::kRunKey).c_str(), 0, KEY_QUERY_VALUE, &run) ==
        ERROR_SUCCESS) {
      RegQueryInfoKeyW(run, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                       nullptr);
      RegCloseKey(run);
    }
    return values;
#else
    std::error_code ec;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(autostartDir, ec), {}));
#endif
  }

  // From now on no registration can be written.
  void BlockRegistrations() {
#ifdef _WIN32
    root.DenyAll(RunKeyAutostart::kRunKey);
#else
    std::filesystem::create_directories(std::filesystem::path(autostartDir).parent_path());
    WriteAll(autostartDir, "a file where the folder should be");
#endif
  }

#ifdef _WIN32
  ScratchRegistryKey root;
#else
  const std::string storePath;
  const std::string autostartDir;
#endif
};

}  // namespace pavorik::testing
