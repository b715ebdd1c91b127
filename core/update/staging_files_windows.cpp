/*
 * The Windows side of the staging files. The program folder comes from the module file name. The
 * staging folder gets a random name, tried until CreateDirectoryW makes a new folder. Each
 * download file is created new, shared with no one while it is written, and flushed before it is
 * closed.
 */
#include <windows.h>

#include <random>

#include "formstate/windows_error.h"
#include "platform/utf8_path.h"
#include "update/install_journal.h"
#include "update/staging_files.h"

namespace pavorik {

namespace fs = std::filesystem;

struct StagedFileWriter::State {
  HANDLE file = INVALID_HANDLE_VALUE;
};

fs::path ProgramFolder() {
  std::wstring program(MAX_PATH, L'\0');
  // GetModuleFileNameW returns the full buffer size when it cut the name off, so the buffer
  // doubles (260, 520, 1040 characters) until the length fits below it; a zero length falls back
  // to the working folder.
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (length == 0) break;
    if (length < program.size()) return fs::path(program.substr(0, length)).parent_path();
    program.resize(program.size() * 2);
  }
  std::error_code ec;
  return fs::current_path(ec);
}

fs::path MakeStagingFolder(const fs::path& programFolder, std::string& error) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(kStagingPrefix);
    // One of 62 letters and digits from std::random_device; the minus one keeps the string's
    // terminating zero out of the choice.
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const fs::path folder = programFolder / PathFromUtf8(name);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    // Only a taken name is tried again, up to 100 times; after that the error text is that of the
    // last failure.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = formstate::WindowsErrorText(GetLastError());
  return {};
}

StagedFileWriter::StagedFileWriter(const fs::path& path) : state_(std::make_unique<State>()) {
  // Share mode 0 keeps other openers out while the file is written; CREATE_NEW fails if the name
  // exists.
  state_->file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (state_->file == INVALID_HANDLE_VALUE) error_ = formstate::WindowsErrorText(GetLastError());
}

StagedFileWriter::~StagedFileWriter() {
  if (state_->file != INVALID_HANDLE_VALUE) CloseHandle(state_->file);
}

bool StagedFileWriter::IsOpen() const { return state_->file != INVALID_HANDLE_VALUE; }

bool StagedFileWriter::Write(const char* data, std::size_t size) {
  while (size > 0) {
    // WriteFile takes a DWORD count, so a large buffer goes in pieces of at most 0x10000000 bytes.
    const DWORD piece = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(state_->file, data, piece, &written, nullptr) || written == 0) {
      error_ = formstate::WindowsErrorText(GetLastError());
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// Windows files carry no permission bits, so the mode is ignored.
bool StagedFileWriter::Finish(unsigned) {
  const bool ok = FlushFileBuffers(state_->file);
  if (!ok) error_ = formstate::WindowsErrorText(GetLastError());
  CloseHandle(state_->file);
  state_->file = INVALID_HANDLE_VALUE;
  return ok;
}

}  // namespace pavorik
