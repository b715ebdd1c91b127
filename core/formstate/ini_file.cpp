/*
 * Reads and edits INI files by reading the whole file, splitting it into lines and classifying
 * each as a section, an entry or other. ReadValue scans for a matching section and key.
 * WriteString finds where the entry goes and rebuilds the text line by line, so untouched lines
 * keep their bytes and line endings, then hands it to ReplaceFileContent.
 */
#include "formstate/ini_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "formstate/file_replace.h"
#include "formstate/text_util.h"
#include "platform/utf8_path.h"

namespace pavorik {

namespace {

// Trims spaces and tabs at both ends and a trailing '\r', so CRLF lines classify like LF lines.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Case-insensitive for ASCII only; bytes outside A-Z, UTF-8 included, must match exactly.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// What one line of the file is.
struct Line {
  enum Kind { Other, Section, Entry } kind = Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // entry value, trimmed
};

Line Classify(std::string_view raw) {
  Line line;
  std::string_view s = TrimBlanks(raw);
  // Blank and comment lines stay Other; a '[' line without ']' and a line without '=' do too.
  if (s.empty() || s.front() == ';' || s.front() == '#') return line;
  if (s.front() == '[') {
    auto close = s.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = Line::Section;
    // Anything after the closing bracket is ignored: "[a] x" names section a.
    line.name = TrimBlanks(s.substr(1, close - 1));
    return line;
  }
  auto eq = s.find('=');
  if (eq == std::string_view::npos) return line;
  line.kind = Line::Entry;
  // Split at the first '=', so a value may itself hold '='.
  line.name = TrimBlanks(s.substr(0, eq));
  line.value = TrimBlanks(s.substr(eq + 1));
  return line;
}

// Reads the whole file. Missing is not an error (the file is empty then); any other failure is.
bool ReadWholeFile(const std::string& path, std::string& content, bool& exists, std::string& error) {
  content.clear();
  exists = false;
  std::error_code ec;
  const std::filesystem::path file = PathFromUtf8(path);
  auto status = std::filesystem::status(file, ec);
  // Checked before ec, so a missing file counts as empty whatever ec holds.
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (ec) {
    error = ec.message();
    return false;
  }
  if (status.type() != std::filesystem::file_type::regular) {
    error = "not a regular file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    error = "read error";
    return false;
  }
  content = std::move(buffer).str();
  exists = true;
  return true;
}

// A final '\n' adds no empty line: "a\nb\n" gives two lines, and an empty file gives none.
std::vector<std::string_view> SplitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    auto nl = content.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, nl - start));  // keeps a '\r' of a CRLF ending
    start = nl + 1;
  }
  return lines;
}

bool HasLineBreakOrZero(std::string_view s) {
  // The length 3 keeps the '\0' in the set; a bare literal would stop before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> TIniFile::ReadValue(const std::string& Section, const std::string& Key) const {
  std::string content, error;
  bool exists = false;
  if (!ReadWholeFile(FFileName, content, exists, error) || !exists) return std::nullopt;
  const std::string_view section = TrimBlanks(Section), key = TrimBlanks(Key);
  bool inSection = false;
  for (std::string_view raw : SplitLines(content)) {
    Line line = Classify(raw);
    if (line.kind == Line::Section) {
      // Re-evaluated at every header; the first matching entry in file order is returned.
      inSection = SameText(line.name, section);
    } else if (line.kind == Line::Entry && inSection && SameText(line.name, key)) {
      return std::string(line.value);
    }
  }
  return std::nullopt;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const {
  auto value = ReadValue(Section, Key);
  return value ? *value : Default;
}

std::int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Key, std::int32_t Default) const {
  auto value = ReadValue(Section, Key);
  if (!value) return Default;
  return formstate::TextToInt(*value).value_or(Default);
}

bool TIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value,
                           std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "Unable to write to " + FFileName + ": " + why;
    return false;
  };
  const std::string_view section = TrimBlanks(Section), key = TrimBlanks(Key);
  // Names are trimmed before checking, as reading trims them; a ']' in a section or an '=' in a
  // key would end the name early when read back.
  if (section.empty() || HasLineBreakOrZero(section) || section.find(']') != std::string_view::npos)
    return fail("invalid section name");
  // A key starting with '[', ';' or '#' would read back as a section or comment line.
  if (key.empty() || HasLineBreakOrZero(key) || key.find('=') != std::string_view::npos || key.front() == '[' ||
      key.front() == ';' || key.front() == '#')
    return fail("invalid key name");
  if (HasLineBreakOrZero(Value)) return fail("the value holds a line break");
  if (FFileName.empty()) return fail("no file name");

  // Write through a symbolic link to the file it points at, not over the link.
  std::string target = FFileName;
  std::error_code ec;
  if (std::filesystem::is_symlink(PathFromUtf8(target), ec)) {
    // weakly_canonical follows the link so that the rename replaces the file it points at;
    // renaming onto the link would replace the link itself.
    auto resolved = std::filesystem::weakly_canonical(PathFromUtf8(target), ec);
    if (ec) return fail(ec.message());
    target = Utf8FromPath(resolved);
  }

  std::string content, why;
  bool exists = false;
  // A file that exists but cannot be read is never replaced: its content would be lost.
  if (!ReadWholeFile(target, content, exists, why)) return fail(why);

  const std::vector<std::string_view> lines = SplitLines(content);
  // Line endings follow the first line: CRLF when it ends in '\r', else LF, also for an empty
  // file.
  const bool crlf = !lines.empty() && !lines.front().empty() && lines.front().back() == '\r';
  const std::string eol = crlf ? "\r\n" : "\n";
  const std::string entry = std::string(key) + "=" + Value;

  // Find the section and, in it, the entry or the line after which a new entry goes.
  std::size_t sectionLine = lines.size(), entryLine = lines.size(), insertAfter = lines.size();
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line line = Classify(lines[i]);
    if (line.kind == Line::Section) {
      // Only the first section of that name is edited; it ends at the next header.
      if (inSection) break;  // the first matching section ended
      inSection = SameText(line.name, section);
      if (inSection) sectionLine = insertAfter = i;
    } else if (inSection) {
      if (line.kind == Line::Entry && SameText(line.name, key)) {
        entryLine = i;
        break;
      }
      // Tracks the last non-blank line of the section, so a new entry goes above the blank lines
      // that part it from the next: in "[a]\nx=1\n\n[b]\n", y=2 lands right after x=1.
      if (!TrimBlanks(lines[i]).empty()) insertAfter = i;
    }
  }

  std::string out;
  out.reserve(content.size() + entry.size() + section.size() + 8);
  if (sectionLine == lines.size()) {
    out = content;
    // A missing section is appended at the end, after a line break when the file lacks a final
    // one.
    if (!out.empty() && out.back() != '\n') out += eol;
    out += "[" + std::string(section) + "]" + eol + entry + eol;
  } else {
    const bool endsWithBreak = !content.empty() && content.back() == '\n';
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool last = i + 1 == lines.size();
      if (i == entryLine) {
        out += entry;
        // The replaced line keeps its own '\r', so a CRLF line stays CRLF.
        if (!lines[i].empty() && lines[i].back() == '\r') out += '\r';
      } else {
        out += lines[i];
      }
      // The last line gets '\n' only if the file ended with one, so a file without a final break
      // keeps that form.
      if (!last || endsWithBreak) out += '\n';
      if (entryLine == lines.size() && i == insertAfter) {
        // Inserting after an unterminated last line first ends that line.
        if (last && !endsWithBreak) out += eol;
        out += entry + eol;
      }
    }
  }
  if (!formstate::ReplaceFileContent(target, out, why)) return fail(why);
  return true;
}

bool TIniFile::WriteInteger(const std::string& Section, const std::string& Key, std::int32_t Value,
                            std::string* error) {
  return WriteString(Section, Key, std::to_string(Value), error);
}

}  // namespace pavorik
