/*
 * Writes and reads the install record as newline-ended lines: a fixed header, the staging folder,
 * folder and file entries, then end. ParseInstallJournal rejects an unfinished last line, a
 * missing end, text after it, unknown words and unsafe names, so a record cut off mid-write parses
 * to nothing.
 */
#include "update/install_journal.h"

#include "update/manifest.h"

namespace pavorik {

namespace {

constexpr std::string_view kHeader = "PAVORIK-INSTALL 1";
constexpr std::string_view kBackupInfix = ".pavorik-old-";
constexpr std::size_t kStagingSuffixLength = 6;  // as mkdtemp makes it

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Accepts the prefix followed by exactly six ASCII letters or digits, for example
// ".pavorik-update-a1B2c3", so the name can hold no separator or "..".
bool IsStagingName(std::string_view name) {
  if (name.size() != kStagingPrefix.size() + kStagingSuffixLength ||
      name.substr(0, kStagingPrefix.size()) != kStagingPrefix)
    return false;
  for (char c : name.substr(kStagingPrefix.size()))
    if (!IsAlnum(c)) return false;
  return true;
}

// Staged names are one to four decimal digits, from "0" to "9999".
bool IsStagedName(std::string_view name) {
  if (name.empty() || name.size() > 4) return false;
  for (char c : name)
    if (c < '0' || c > '9') return false;
  return true;
}

// Splits "word rest" at the first blank.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view line) {
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return {line, {}};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

}  // namespace

std::string InstallJournal::BackupPath(const File& file) const {
  // For path "bin/app" and staging ".pavorik-update-a1B2c3" this gives
  // "bin/app.pavorik-old-a1B2c3".
  return file.path + std::string(kBackupInfix) + staging.substr(kStagingPrefix.size());
}

std::string FormatInstallJournal(const InstallJournal& journal) {
  std::string text = std::string(kHeader) + "\nstaging " + journal.staging + "\n";
  for (const auto& folder : journal.newFolders) text += "folder " + folder + "\n";
  for (const auto& file : journal.files)
    text += "file " + file.staged + (file.hadOld ? " 1 " : " 0 ") + file.path + "\n";
  return text + "end\n";
}

std::optional<InstallJournal> ParseInstallJournal(std::string_view text, std::string& error) {
  InstallJournal journal;
  int lineNumber = 0;
  bool ended = false;
  auto fail = [&](const char* why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find('\n', pos);
    // A final line without its newline means the write was cut short.
    if (end == std::string_view::npos) return fail("cut short");
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    const auto [word, rest] = FirstWord(line);
    // Checked before the line is examined, so even an empty line after end fails.
    if (ended) return fail("text after the end");
    if (lineNumber == 1) {
      if (line != kHeader) return fail("not an install record");
    } else if (lineNumber == 2) {
      if (word != "staging" || !IsStagingName(rest)) return fail("bad staging folder");
      journal.staging = std::string(rest);
    } else if (word == "folder") {
      if (!IsSafeUpdatePath(rest)) return fail("bad folder");
      journal.newFolders.emplace_back(rest);
    } else if (word == "file") {
      const auto [staged, afterStaged] = FirstWord(rest);
      const auto [hadOld, path] = FirstWord(afterStaged);
      if (!IsStagedName(staged) || (hadOld != "0" && hadOld != "1") || !IsSafeUpdatePath(path)) return fail("bad file");
      journal.files.push_back({std::string(staged), std::string(path), hadOld == "1"});
    } else if (line == "end") {
      ended = true;
    } else {
      return fail("unknown entry");
    }
  }
  if (!ended) return fail("cut short");
  return journal;
}

}  // namespace pavorik
