// Windows: the pictures folder is the shell's known folder, and whether the program's
// folder can be written is found by trying, since a folder's read-only attribute says
// nothing of its access rights (a program under Program Files).
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "viewer/snapshot_folder.h"

namespace pavorik {
namespace {

bool CanCreateFilesIn(const std::filesystem::path& folder) {
  static std::atomic<unsigned> counter{0};
  const std::wstring name = L".pavorik-write-check-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter.fetch_add(1));
  const HANDLE probe =
      ::CreateFileW((folder / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(probe);
  return true;
}

}  // namespace

std::filesystem::path UserPicturesFolder(const EnvLookup&) {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

std::filesystem::path SnapshotFolder(const std::filesystem::path& exeFolder, const EnvLookup& env) {
  if (CanCreateFilesIn(exeFolder)) return exeFolder;
  const std::filesystem::path pictures = UserPicturesFolder(env);
  return pictures.empty() ? exeFolder : pictures / "Pavorik";
}

}  // namespace pavorik
