/*
 * Manages XDG autostart entries named after a run name. Add checks the name with EntryPath, builds
 * the Exec command with ExecValue and the file text with DesktopEntryText, then creates the
 * folder. It writes a temporary file that is renamed over the entry. Exists and Delete only map
 * the run name to its path, and Delete treats an invalid name or a missing file as success.
 */
#include "formstate/xdg_autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pavorik {

namespace formstate {

// Example: a"b%$x becomes "a\"b%%\$x"; every argument is quoted, even one without blanks.
std::string QuoteExecArgument(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string EscapeDesktopValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Inner blanks are kept as they are; only a leading one would be dropped when the value is
      // read back.
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> ExecValue(const std::vector<std::string>& arguments, std::string& error) {
  if (arguments.empty() || arguments.front().empty()) {
    error = "the autostart command names no program";
    return std::nullopt;
  }
  // Only the program is checked for '='; later arguments may hold it.
  if (arguments.front().find('=') != std::string::npos) {
    error = "the autostart command's program \"" + arguments.front() + "\" has an '=', which an Exec line forbids";
    return std::nullopt;
  }
  std::string exec;
  for (const auto& argument : arguments) {
    for (char c : argument) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f) {
        error = "the autostart command holds a control character (" + std::to_string(byte) +
                "), which an Exec line cannot carry safely";
        return std::nullopt;
      }
    }
    if (!exec.empty()) exec += ' ';
    exec += QuoteExecArgument(argument);
  }
  return exec;
}

// The Exec command is escaped a second time here, so a quoted backslash doubles again: "a\"b" is
// written as "a\\"b".
std::string DesktopEntryText(const std::string& RunName, const std::string& Exec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         EscapeDesktopValue(RunName) +
         "\n"
         "Exec=" +
         EscapeDesktopValue(Exec) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace formstate

namespace {

bool MakeFolders(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::string XdgAutostart::EntryPath(const std::string& RunName) const {
  // The run name becomes a file name: it must not leave the folder or be empty.
  if (FFolder.empty() || RunName.empty() || RunName.find('/') != std::string::npos ||
      RunName.find('\0') != std::string::npos)
    return {};
  return FFolder + "/" + RunName + ".desktop";
}

bool XdgAutostart::Exists(const std::string& RunName) {
  std::string path = EntryPath(RunName);
  if (path.empty()) return false;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a missing file still counts as an entry.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool XdgAutostart::Add(const std::string& RunName, const std::vector<std::string>& Arguments, std::string& error) {
  std::string path = EntryPath(RunName);
  if (path.empty()) {
    error = "invalid run name \"" + RunName + "\"";
    return false;
  }
  const auto exec = formstate::ExecValue(Arguments, error);
  if (!exec) return false;
  if (!MakeFolders(FFolder, error)) return false;
  const std::string text = formstate::DesktopEntryText(RunName, *exec);
  // A fresh file renamed into place: a reader never sees half an entry.
  std::string tmpl = path + ".XXXXXX";
  // mkstemp overwrites the X's in place, so it needs a writable, null-terminated copy of the
  // template.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp creates the file readable by its owner only; the entry gets the usual 0644.
  bool ok = ::fchmod(fd, 0644) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // Short writes continue from done; an interrupted write is retried, and a zero or failing one
    // stops the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  // The data reaches the disk before the rename can make the entry visible.
  if (ok) ok = ::fsync(fd) == 0;
  // errno is kept before close and rename can overwrite it, so the message names the step that
  // failed first.
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::rename(name.data(), path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  // The temporary file is removed on every failure, so no half-written file stays beside the
  // entries.
  if (!ok) {
    ::unlink(name.data());
    error = "cannot write " + path + ": " + std::strerror(savedErrno);
  }
  return ok;
}

bool XdgAutostart::Delete(const std::string& RunName, std::string& error) {
  std::string path = EntryPath(RunName);
  if (path.empty()) return true;  // no file can carry that name
  // A file that is already gone is the wanted result, not an error.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = "cannot remove " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace pavorik
