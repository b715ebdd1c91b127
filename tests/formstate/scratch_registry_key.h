#pragma once
// Windows only: a registry key of a test's own under HKEY_CURRENT_USER, removed with
// everything below it afterwards, so that tests running at once never meet.
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/wide_text.h"

namespace pavorik::testing {

class ScratchRegistryKey {
 public:
  ScratchRegistryKey() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && handle_ == nullptr; ++attempt) {
      path_ = "Software\\PavorikTests\\" + std::to_string(random() % 1000000000000ULL);
      HKEY key = nullptr;
      DWORD disposition = 0;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(path_).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        break;
      if (disposition == REG_CREATED_NEW_KEY)
        handle_ = key;
      else
        RegCloseKey(key);  // someone else's
    }
    if (handle_ == nullptr) throw std::runtime_error("no fresh test key under HKEY_CURRENT_USER");
  }
  ~ScratchRegistryKey() {
    // The last locked first: a key is reached through its parents.
    for (auto sub = denied_.rbegin(); sub != denied_.rend(); ++sub) SetAccess(*sub, L"D:(A;;KA;;;WD)");
    RegCloseKey(handle_);
    RegDeleteTreeW(HKEY_CURRENT_USER, WideFromUtf8(path_).c_str());
    // The common parent goes with the last test: a key with subkeys is never deleted.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\PavorikTests");
  }
  ScratchRegistryKey(const ScratchRegistryKey&) = delete;
  ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

  // The open key, to root a store in.
  HKEY Handle() const { return handle_; }
  // Its path under HKEY_CURRENT_USER, "Software\PavorikTests\<number>".
  const std::string& Path() const { return path_; }
  // The same for reg.exe: "HKCU\Software\PavorikTests\<number>[\<sub>]".
  std::string RegPath(const std::string& sub = "") const { return "HKCU\\" + path_ + (sub.empty() ? "" : "\\" + sub); }

  // Makes the key sub (created when missing) refuse every access, as a key of another user
  // or one locked by an administrator does. Its owner, the test, gives access back at the end.
  bool DenyAll(const std::string& sub) {
    denied_.push_back(sub);
    return SetAccess(sub, L"D:P");
  }

 private:
  bool SetAccess(const std::string& sub, const wchar_t* descriptor) const {
    HKEY key = nullptr;
    if (RegCreateKeyExW(handle_, WideFromUtf8(sub).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, WRITE_DAC, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
      return false;
    PSECURITY_DESCRIPTOR security = nullptr;
    bool done = ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1, &security, nullptr) &&
                RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security) == ERROR_SUCCESS;
    LocalFree(security);
    RegCloseKey(key);
    return done;
  }

  std::string path_;
  HKEY handle_ = nullptr;
  std::vector<std::string> denied_;
};

}  // namespace pavorik::testing
