/*
 * The POSIX side of the staging files. The program folder comes from the /proc/self/exe link and
 * the staging folder from mkdtemp. Each download file is created new with owner-only rights, and
 * gets its final mode only after fsync has succeeded.
 */
#include "update/staging_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "update/install_journal.h"

namespace pavorik {

namespace fs = std::filesystem;

struct StagedFileWriter::State {
  int fd = -1;
};

fs::path ProgramFolder() {
  std::error_code ec;
  // If the link cannot be read, the working folder is used instead; that path is empty when it
  // fails too.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.parent_path();
  return fs::current_path(ec);
}

fs::path MakeStagingFolder(const fs::path& programFolder, std::string& error) {
  // mkdtemp replaces the six trailing X characters in place, which is why the name is kept in a
  // writable string.
  std::string folder = (programFolder / (std::string(kStagingPrefix) + "XXXXXX")).string();
  if (::mkdtemp(folder.data())) return folder;
  error = std::strerror(errno);
  return {};
}

StagedFileWriter::StagedFileWriter(const fs::path& path) : state_(std::make_unique<State>()) {
  // O_EXCL refuses an existing name, a link included; the file stays 0600 until Finish.
  state_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (state_->fd < 0) error_ = std::strerror(errno);
}

StagedFileWriter::~StagedFileWriter() {
  if (state_->fd >= 0) ::close(state_->fd);
}

bool StagedFileWriter::IsOpen() const { return state_->fd >= 0; }

bool StagedFileWriter::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(state_->fd, data, size);
    // An interrupted call is retried; a short write moves on by the bytes it wrote.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = std::strerror(errno);
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool StagedFileWriter::Finish(unsigned mode) {
  // fchmod runs only when fsync succeeded, and the file is closed either way.
  const bool ok = ::fsync(state_->fd) == 0 && ::fchmod(state_->fd, static_cast<mode_t>(mode)) == 0;
  if (!ok) error_ = std::strerror(errno);
  ::close(state_->fd);
  state_->fd = -1;
  return ok;
}

}  // namespace pavorik
