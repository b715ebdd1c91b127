/*
 * Replaces a file on Windows by creating a uniquely named file beside it, writing and flushing it,
 * and moving it over the target. The temporary file is deleted on any failure after it exists.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "formstate/file_replace.h"
#include "formstate/windows_error.h"
#include "platform/utf8_path.h"

namespace pavorik::formstate {

namespace {

// A name beside the target that no other writer, in this process or another, picks.
std::wstring FreshSiblingName(const std::wstring& target) {
  // The counter separates calls within one process in the same tick; the process id separates
  // processes.
  static std::atomic<unsigned> counter{0};
  return target + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) + L"-" +
         std::to_wstring(counter++);
}

bool WriteAll(HANDLE file, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    // WriteFile takes a DWORD length, so content goes out in chunks of at most 1 << 30 bytes.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
    DWORD written = 0;
    // A write of zero bytes is failure, so the loop always advances or ends.
    if (!WriteFile(file, content.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

bool ReplaceFileContent(const std::string& target, const std::string& content, std::string& error) {
  const std::wstring wideTarget = PathFromUtf8(target).wstring();
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = FreshSiblingName(wideTarget);
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name; only then is another name tried, up
    // to 100 times.
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = WindowsErrorText(GetLastError());
    return false;
  }
  bool ok = WriteAll(file, content) && FlushFileBuffers(file);
  // Read before CloseHandle, which could change the last error.
  DWORD failure = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (ok && !MoveFileExW(temporary.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    failure = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temporary.c_str());
    error = WindowsErrorText(failure);
  }
  return ok;
}

}  // namespace pavorik::formstate
