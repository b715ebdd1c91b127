// A recording file on Windows: positioned writes through the file handle, so that a
// size field can be rewritten in place while the file grows. Failures carry the C
// library's error number, which the recorder looks at, and Windows' own text.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/wide_text.h"
#include "viewing/recording_sink.h"

namespace pavorik {
namespace {

// Only the codes listed here keep a specific errno, the value the recorder checks. Every other
// Windows code becomes EIO.
int ErrnoFor(DWORD code) {
  switch (code) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return EINVAL;
    default: return EIO;
  }
}

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, the system allocates the text and stores its pointer in
// text, which is why text's address is passed cast as the buffer. If no message is found, the text
// falls back to "Windows error N".
SinkError Failure(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? Utf8FromWide({text, length}) : "Windows error " + std::to_string(code);
  // The buffer was allocated by FormatMessageW and must be released with LocalFree.
  if (text != nullptr) ::LocalFree(text);
  // Trailing CR, LF and spaces are stripped, so the message can be embedded in a line of the
  // caller's own text.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return {ErrnoFor(code), message};
}

// size_ is the logical end of the file. Append writes there and moves it forward. Overwrite writes
// at any offset and leaves size_ alone. Truncate sets it.
class FileSink final : public RecordingSink {
 public:
  explicit FileSink(HANDLE file) : file_(file) {}
  ~FileSink() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }

  bool Append(std::span<const std::uint8_t> bytes, SinkError& error) override {
    // size_ moves only after the whole span is written. After a partial failure, a later Append
    // starts again at the old end and writes over the partial bytes.
    if (!WriteAll(size_, bytes, error)) return false;
    size_ += bytes.size();
    return true;
  }

  bool Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes, SinkError& error) override {
    return WriteAll(offset, bytes, error);
  }

  std::uint64_t Size() const override { return size_; }

  bool Truncate(std::uint64_t size, SinkError& error) override {
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (file_ == INVALID_HANDLE_VALUE) {
      error = Failure(ERROR_INVALID_HANDLE);
      return false;
    }
    // SetEndOfFile cuts at the current file pointer, so the pointer is moved to the new end first.
    // The writes take their positions from OVERLAPPED and do not depend on this pointer.
    if (!::SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_)) {
      error = Failure(::GetLastError());
      return false;
    }
    size_ = size;
    return true;
  }

  bool Close(SinkError& error) override {
    if (file_ == INVALID_HANDLE_VALUE) return true;
    // CloseHandle reports no write that failed late (a network share, a quota): the
    // flush does.
    DWORD failure = ::FlushFileBuffers(file_) ? ERROR_SUCCESS : ::GetLastError();
    // If the flush already failed, its error is kept, and a close error is recorded only when the
    // flush succeeded.
    if (!::CloseHandle(file_) && failure == ERROR_SUCCESS) failure = ::GetLastError();
    // The handle is marked closed even on failure, so the destructor never closes it twice. Later
    // writes then fail with ERROR_INVALID_HANDLE, which maps to EIO.
    file_ = INVALID_HANDLE_VALUE;
    if (failure != ERROR_SUCCESS) {
      error = Failure(failure);
      return false;
    }
    return true;
  }

 private:
  bool WriteAll(std::uint64_t offset, std::span<const std::uint8_t> bytes, SinkError& error) {
    if (file_ == INVALID_HANDLE_VALUE) {
      error = Failure(ERROR_INVALID_HANDLE);
      return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      // A fresh OVERLAPPED is used for each chunk, and its Offset and OffsetHigh carry the 64-bit
      // position split into two halves.
      OVERLAPPED at{};
      const std::uint64_t position = offset + done;
      at.Offset = static_cast<DWORD>(position);
      at.OffsetHigh = static_cast<DWORD>(position >> 32);
      // Each call writes at most 1 GiB, so the length fits a DWORD. A 3 GiB span takes at least
      // three calls.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(file_, bytes.data() + done, chunk, &written, &at)) {
        error = Failure(::GetLastError());
        return false;
      }
      // A successful write of zero bytes would loop forever, so it is reported as a full disk,
      // which maps to ENOSPC.
      if (written == 0) {
        error = Failure(ERROR_DISK_FULL);
        return false;
      }
      done += written;
    }
    return true;
  }

  HANDLE file_;
  std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<RecordingSink> CreateFileSink(const std::string& path, SinkError& error) {
  // CREATE_NEW fails on an existing file, and ErrnoFor turns that into EEXIST. FILE_SHARE_READ
  // lets other programs read the file while it is being recorded.
  const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Failure(::GetLastError());
    return nullptr;
  }
  return std::make_unique<FileSink>(file);
}

}  // namespace pavorik
