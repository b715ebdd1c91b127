#include <windows.h>

#include <utility>
#include <vector>

#include "formstate/windows_error.h"
#include "platform/wide_text.h"
#include "update/folder_below.h"

namespace pavorik {

namespace {

// A handle closed with its owner.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (*this) CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&&) = delete;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

}  // namespace

struct Folder::State {
  std::wstring path;         // "\\?\" and the full path: no name is read as a device or trimmed
  std::vector<Handle> held;  // this folder and each one on its way below the root
};

struct LockedFile::State {
  Handle file;  // opened for nobody else: that is the lock
};

Folder::Folder() = default;
Folder::Folder(std::unique_ptr<State> state) : state_(std::move(state)) {}
Folder::~Folder() = default;
Folder::Folder(Folder&&) noexcept = default;
Folder& Folder::operator=(Folder&&) noexcept = default;

LockedFile::LockedFile() = default;
LockedFile::LockedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
LockedFile::~LockedFile() = default;
LockedFile::LockedFile(LockedFile&&) noexcept = default;
LockedFile& LockedFile::operator=(LockedFile&&) noexcept = default;
void LockedFile::Release() { state_.reset(); }

namespace {

thread_local FolderFailure lastFailure = FolderFailure::kNone;
thread_local DWORD lastError = 0;

bool Fail(FolderFailure failure, DWORD error) {
  lastFailure = failure;
  lastError = error;
  return false;
}

// Records the system's last error as the failure.
bool FailWithLastError() {
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return Fail(FolderFailure::kMissing, error);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return Fail(FolderFailure::kExists, error);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return Fail(FolderFailure::kBusy, error);
    case ERROR_DIRECTORY: return Fail(FolderFailure::kNotFolder, error);
    default: return Fail(FolderFailure::kOther, error);
  }
}

bool Succeeded(BOOL result) { return result ? true : FailWithLastError(); }

std::wstring PathIn(const Folder& folder, std::string_view relative) {
  std::wstring path = folder.state().path + L"\\" + WideFromUtf8(relative);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring LongPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::wstring full = std::filesystem::absolute(path, ec).wstring();
  for (wchar_t& c : full)
    if (c == L'/') c = L'\\';
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Opens what has the name itself, a link as the link. Folders are held without sharing
// their removal or renaming, so that none on the way can be swapped for a link meanwhile.
Handle OpenEntry(const std::wstring& path, bool holdFolder) {
  const DWORD share =
      holdFolder ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool Attributes(const Handle& handle, BY_HANDLE_FILE_INFORMATION& info) {
  return Succeeded(GetFileInformationByHandle(handle.get(), &info));
}

// Opens one folder for holding; false with kLink or kNotFolder for anything else.
bool HoldFolder(const std::wstring& path, std::vector<Handle>& held) {
  Handle handle = OpenEntry(path, true);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle) return FailWithLastError();
  if (!Attributes(handle, info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Fail(FolderFailure::kLink, ERROR_CANT_ACCESS_FILE);
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(FolderFailure::kNotFolder, ERROR_DIRECTORY);
  held.push_back(std::move(handle));
  return true;
}

}  // namespace

FolderFailure LastFolderFailure() { return lastFailure; }

std::string LastFolderErrorText() {
  if (lastFailure == FolderFailure::kLink) return "a link (reparse point) is on the way";
  return formstate::WindowsErrorText(lastError);
}

Folder OpenFolder(const std::filesystem::path& path) {
  auto state = std::make_unique<Folder::State>();
  state->path = LongPath(path);
  // The root itself may be reached through a link: only what is below it is checked.
  Handle handle(CreateFileW(state->path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle) {
    FailWithLastError();
    return Folder();
  }
  if (!Attributes(handle, info)) return Folder();
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(FolderFailure::kNotFolder, ERROR_DIRECTORY);
    return Folder();
  }
  state->held.push_back(std::move(handle));
  return Folder(std::move(state));
}

Folder OpenFolderBelow(const Folder& root, std::string_view relative) {
  auto state = std::make_unique<Folder::State>();
  state->path = root.state().path;
  std::size_t pos = 0;
  while (pos < relative.size()) {
    const std::size_t slash = relative.find('/', pos);
    const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
    state->path += L"\\" + WideFromUtf8(relative.substr(pos, end - pos));
    if (!HoldFolder(state->path, state->held)) return Folder();
    pos = end + 1;
  }
  return Folder(std::move(state));
}

EntryKind KindOf(const Folder& folder, std::string_view relative) {
  const Handle handle = OpenEntry(PathIn(folder, relative), false);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle) {
    FailWithLastError();
    return lastFailure == FolderFailure::kMissing ? EntryKind::kMissing : EntryKind::kUnreadable;
  }
  if (!Attributes(handle, info)) return EntryKind::kUnreadable;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  return info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::kFolder : EntryKind::kFile;
}

bool MakeFolder(const Folder& parent, std::string_view name) {
  return Succeeded(CreateDirectoryW(PathIn(parent, name).c_str(), nullptr));
}

bool AddSecondName(const Folder& folder, std::string_view name, const Folder& aliasFolder, std::string_view alias) {
  return Succeeded(CreateHardLinkW(PathIn(aliasFolder, alias).c_str(), PathIn(folder, name).c_str(), nullptr));
}

bool MoveReplacing(const Folder& from, std::string_view fromName, const Folder& to, std::string_view toName) {
  return Succeeded(MoveFileExW(PathIn(from, fromName).c_str(), PathIn(to, toName).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

bool RemoveFile(const Folder& folder, std::string_view name) {
  return Succeeded(DeleteFileW(PathIn(folder, name).c_str()));
}

bool RemoveEmptyFolder(const Folder& folder, std::string_view name) {
  return Succeeded(RemoveDirectoryW(PathIn(folder, name).c_str()));
}

// Every rename is written through (MOVEFILE_WRITE_THROUGH), and NTFS journals the changes
// to its folders in order, so a rename on disk has every earlier link, folder and removal
// on disk before it. A folder itself cannot be flushed without write access to it.
bool SyncFolder(const Folder&) { return true; }

bool IsRunningProgram(const Folder& folder, std::string_view name) {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) return false;
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  const Handle running(CreateFileW(program.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  const Handle candidate = OpenEntry(PathIn(folder, name), false);
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return running && candidate && GetFileInformationByHandle(running.get(), &a) &&
         GetFileInformationByHandle(candidate.get(), &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool LockedFile::ReadAll(std::size_t maxBytes, std::string& content) const {
  content.clear();
  char buffer[4096];
  while (content.size() <= maxBytes) {
    DWORD read = 0;
    if (!ReadFile(state_->file.get(), buffer, sizeof buffer, &read, nullptr)) return FailWithLastError();
    if (read == 0) break;
    content.append(buffer, read);
  }
  return true;
}

LockedFile CreateLockedFile(const Folder& folder, std::string_view name, std::string_view content) {
  // Shared for removal only: no other process can open it while the install runs.
  Handle file(CreateFileW(PathIn(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool ok = static_cast<bool>(file);
  while (ok && !content.empty()) {
    const DWORD piece = content.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(content.size());
    DWORD written = 0;
    ok = WriteFile(file.get(), content.data(), piece, &written, nullptr) && written > 0;
    content.remove_prefix(written);
  }
  if (!ok || !FlushFileBuffers(file.get())) {
    FailWithLastError();
    return LockedFile();
  }
  return LockedFile(std::make_unique<LockedFile::State>(LockedFile::State{std::move(file)}));
}

LockedFile OpenLockedFile(const Folder& folder, std::string_view name) {
  // Opened for nobody else, or not at all while the install holds it: opening by the name
  // and locking are one step, so the file is the one that has the name now.
  Handle file(CreateFileW(PathIn(folder, name).c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file) {
    FailWithLastError();
    return LockedFile();
  }
  if (!Attributes(file, info)) return LockedFile();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    Fail(FolderFailure::kLink, ERROR_CANT_ACCESS_FILE);
    return LockedFile();
  }
  return LockedFile(std::make_unique<LockedFile::State>(LockedFile::State{std::move(file)}));
}

}  // namespace pavorik
