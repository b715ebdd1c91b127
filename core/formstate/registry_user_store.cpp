/*
 * Implements the per-user store on the Windows registry. Each operation opens the key under FRoot
 * afresh through an OpenKey, which closes the handle on every return, and records its outcome in
 * FLastError. Key paths go through RegistryKeyPath and names through WideFromUtf8, so callers stay
 * in UTF-8. Reads tell a missing key, a missing value and a failure apart, and deletes count an
 * absent key or value as done.
 */
#include "formstate/registry_user_store.h"

#include <limits>
#include <vector>

#include "formstate/key_path.h"
#include "formstate/windows_error.h"
#include "platform/wide_text.h"

namespace pavorik {

namespace formstate {

// Rejoins the names with single backslashes, so "\Software\\Cam\" becomes "Software\Cam" before
// the conversion to UTF-16.
std::wstring RegistryKeyPath(const std::string& key) {
  std::string path;
  for (const auto& part : SplitKeyPath(key)) {
    if (!path.empty()) path.push_back('\\');
    path += part;
  }
  return WideFromUtf8(path);
}

}  // namespace formstate

namespace {

// An open registry key, closed when it goes.
class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  ~OpenKey() {
    if (FKey != nullptr) RegCloseKey(FKey);
  }
  HKEY* Out() { return &FKey; }
  HKEY Get() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

// The text of a REG_SZ or REG_EXPAND_SZ value, read again while it grows between the calls.
LSTATUS ReadText(HKEY key, const std::wstring& name, std::string& text) {
  DWORD size = 0;
  LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size);
  // Each pass sizes a buffer from the last reported size. If the value grew in the meantime, the
  // call returns ERROR_MORE_DATA with the new size in got, and the loop tries again, eight times
  // at most.
  for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 8; ++attempt) {
    // Room for a terminator that the stored bytes may lack.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    // got counts bytes: a reported size of 10 gives 5 + 1 = 6 characters, offered as 12 bytes.
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &got);
    if (rc == ERROR_MORE_DATA) {
      size = got;
      rc = ERROR_SUCCESS;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    std::size_t length = got / sizeof(wchar_t);
    // The terminator is stored with the text, usually; it is no part of it.
    while (length > 0 && buffer[length - 1] == L'\0') --length;
    text = Utf8FromWide(std::wstring_view(buffer.data(), length));
    return ERROR_SUCCESS;
  }
  // Leaving the loop with success still set means all eight passes found the value larger, and
  // that is reported as ERROR_MORE_DATA; otherwise the failing code is returned.
  return rc == ERROR_SUCCESS ? ERROR_MORE_DATA : rc;
}

}  // namespace

bool RegistryUserStore::KeyExists(const std::string& key) {
  OpenKey opened;
  const LSTATUS rc = RegOpenKeyExW(FRoot, formstate::RegistryKeyPath(key).c_str(), 0, KEY_QUERY_VALUE, opened.Out());
  // A missing key is an answer, not a failure, so it leaves LastError empty.
  FLastError = rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? "" : formstate::WindowsErrorText(rc);
  return rc == ERROR_SUCCESS;
}

TStoreRead RegistryUserStore::ReadValue(const std::string& key, const std::string& name) {
  TStoreRead result;
  // Records the error and returns a copy of result marked Failed; each caller returns that copy at
  // once.
  auto failed = [&](LSTATUS rc) {
    FLastError = formstate::WindowsErrorText(rc);
    result.Status = TStoreReadStatus::Failed;
    return result;
  };
  FLastError.clear();
  OpenKey opened;
  LSTATUS rc = RegOpenKeyExW(FRoot, formstate::RegistryKeyPath(key).c_str(), 0, KEY_QUERY_VALUE, opened.Out());
  if (rc == ERROR_FILE_NOT_FOUND) {
    result.Status = TStoreReadStatus::NoKey;
    return result;
  }
  if (rc != ERROR_SUCCESS) return failed(rc);

  const std::wstring wideName = WideFromUtf8(name);
  DWORD type = REG_NONE;
  // Asks only for the type, with no buffer, to choose how the data is read.
  rc = RegQueryValueExW(opened.Get(), wideName.c_str(), nullptr, &type, nullptr, nullptr);
  if (rc == ERROR_FILE_NOT_FOUND) {
    result.Status = TStoreReadStatus::NoValue;
    return result;
  }
  if (rc != ERROR_SUCCESS) return failed(rc);

  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::string text;
    // A value removed between the two calls is gone, as if never there.
    if (rc = ReadText(opened.Get(), wideName, text); rc == ERROR_FILE_NOT_FOUND) {
      result.Status = TStoreReadStatus::NoValue;
      return result;
    }
    if (rc != ERROR_SUCCESS) return failed(rc);
    result.Value = TStoreValue::FromText(std::move(text));
  } else if (type == REG_DWORD) {
    DWORD number = 0;
    DWORD size = sizeof number;
    rc = RegQueryValueExW(opened.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
    if (rc != ERROR_SUCCESS) return failed(rc);
    // A value rewritten with another type or size between the two queries is still Found, but
    // without a number, like a type this store does not read.
    if (type == REG_DWORD && size == sizeof number) {
      result.Value = TStoreValue::FromNumber(static_cast<std::int32_t>(number));
    }
  }
  // Any other type is found but read by nobody: its callers take their defaults.
  result.Status = TStoreReadStatus::Found;
  return result;
}

bool RegistryUserStore::WriteValue(const std::string& key, const std::string& name, const TStoreValue& value) {
  std::vector<BYTE> data;
  DWORD type = REG_NONE;
  if (value.Type == TRegDataType::rdString) {
    const std::wstring text = WideFromUtf8(value.Text);
    // Counts the terminator too: "ab" becomes 3 wide characters, 6 bytes, and c_str() provides
    // that terminator.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (bytes > std::numeric_limits<DWORD>::max()) {
      FLastError = "the text is too long for a registry value";
      return false;
    }
    const auto* begin = reinterpret_cast<const BYTE*>(text.c_str());
    data.assign(begin, begin + bytes);
    type = REG_SZ;
  } else if (value.Type == TRegDataType::rdInteger) {
    // The bits of the int32 are kept: -1 is stored as 0xFFFFFFFF, and ReadValue's cast back to
    // std::int32_t gives -1.
    const auto number = static_cast<DWORD>(value.Number);
    const auto* begin = reinterpret_cast<const BYTE*>(&number);
    data.assign(begin, begin + sizeof number);
    type = REG_DWORD;
  } else {
    FLastError = "unsupported value type";
    return false;
  }
  OpenKey opened;
  // Opens the key, creating it if it is missing, so the first write to a new path needs no
  // separate step.
  LSTATUS rc = RegCreateKeyExW(FRoot, formstate::RegistryKeyPath(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_SET_VALUE, nullptr, opened.Out(), nullptr);
  if (rc == ERROR_SUCCESS) {
    rc =
        RegSetValueExW(opened.Get(), WideFromUtf8(name).c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  }
  FLastError = rc == ERROR_SUCCESS ? "" : formstate::WindowsErrorText(rc);
  return rc == ERROR_SUCCESS;
}

bool RegistryUserStore::DeleteValue(const std::string& key, const std::string& name) {
  OpenKey opened;
  LSTATUS rc = RegOpenKeyExW(FRoot, formstate::RegistryKeyPath(key).c_str(), 0, KEY_SET_VALUE, opened.Out());
  // Only a key that opened is asked to delete; a failed open keeps its code for the check below.
  if (rc == ERROR_SUCCESS) rc = RegDeleteValueW(opened.Get(), WideFromUtf8(name).c_str());
  // A key or value that never existed is gone as well.
  const bool gone = rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
  FLastError = gone ? "" : formstate::WindowsErrorText(rc);
  return gone;
}

}  // namespace pavorik
