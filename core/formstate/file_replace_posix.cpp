/*
 * Replaces a file on Linux by writing a mkstemp file beside it, syncing it and renaming it over
 * the target.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "formstate/file_replace.h"

namespace pavorik::formstate {

bool ReplaceFileContent(const std::string& target, const std::string& content, std::string& error) {
  std::string tmpl = target + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  mode_t mode = 0644;
  struct stat st {};
  // The target's permission bits carry over; a new target gets 0644 instead of mkstemp's
  // owner-only mode.
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (ok && done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so the loop cannot spin forever.
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Synced before the rename so the name never points at content not yet on disk.
  if (ok) ok = ::fsync(fd) == 0;
  if (!ok) error = std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  if (ok && ::rename(name.data(), target.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  // Any failure removes the temporary file; the target is untouched until the rename succeeds.
  if (!ok) ::unlink(name.data());
  return ok;
}

}  // namespace pavorik::formstate
