#pragma once
// Folders below a root folder, opened one name at a time without following links, so that
// nothing the update writes, moves or removes can land outside the program folder. Linux
// holds a folder by its descriptor and works relative to it; Windows holds the folder and
// every folder on its way open, so that none can be swapped for a link meanwhile, and
// works on full UTF-16 paths.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace pavorik {

// Why the last call of this file that failed on this thread failed.
enum class FolderFailure { kNone, kMissing, kLink, kNotFolder, kExists, kBusy, kOther };
FolderFailure LastFolderFailure();
// The system's words for it.
std::string LastFolderErrorText();

// An open folder; empty when opening failed.
class Folder {
 public:
  struct State;  // the platform's
  Folder();
  explicit Folder(std::unique_ptr<State> state);
  ~Folder();
  Folder(Folder&&) noexcept;
  Folder& operator=(Folder&&) noexcept;

  explicit operator bool() const { return state_ != nullptr; }
  State& state() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

Folder OpenFolder(const std::filesystem::path& path);

// Opens the folder at `relative` ('/' between names; empty: the root itself) below root.
// Empty with kMissing, kLink or kNotFolder when a name on the way is missing, is a link
// (a symbolic link; on Windows any reparse point, junctions too) or is no folder.
Folder OpenFolderBelow(const Folder& root, std::string_view relative);

// "a/b/c" gives "a/b" and "c"; "c" gives "" and "c".
inline std::string_view ParentOf(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}
inline std::string_view NameOf(std::string_view relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? relative : relative.substr(slash + 1);
}

enum class EntryKind { kMissing, kFile, kFolder, kLink, kUnreadable };
// What is at `relative` below folder; its last name is not followed.
EntryKind KindOf(const Folder& folder, std::string_view relative);

// The operations below take single names inside the folders given, and are false on
// failure.
bool MakeFolder(const Folder& parent, std::string_view name);
// The file `name` gets the second name `alias` (a hard link), on the same volume.
bool AddSecondName(const Folder& folder, std::string_view name, const Folder& aliasFolder, std::string_view alias);
// Renames a file, replacing whatever file has the new name.
bool MoveReplacing(const Folder& from, std::string_view fromName, const Folder& to, std::string_view toName);
bool RemoveFile(const Folder& folder, std::string_view name);
bool RemoveEmptyFolder(const Folder& folder, std::string_view name);
// Makes the renames, links and removals in the folder durable.
bool SyncFolder(const Folder& folder);

// True when the file is the program that is running. Windows cannot replace such a file
// or remove a name of it, only rename it; Linux can replace it, and says false.
bool IsRunningProgram(const Folder& folder, std::string_view name);

// A file held open and locked: while its holder lives, nobody else can lock it. The
// install keeps its record so, and the recovery at start takes that lock before it acts.
class LockedFile {
 public:
  struct State;  // the platform's
  LockedFile();
  explicit LockedFile(std::unique_ptr<State> state);
  ~LockedFile();
  LockedFile(LockedFile&&) noexcept;
  LockedFile& operator=(LockedFile&&) noexcept;

  explicit operator bool() const { return state_ != nullptr; }
  // Gives up the lock and closes the file.
  void Release();
  // The whole content, at most maxBytes of it; false on a read error.
  bool ReadAll(std::size_t maxBytes, std::string& content) const;

 private:
  std::unique_ptr<State> state_;
};

// Makes the file `name`, which must not exist yet, writes content to disk and locks it.
LockedFile CreateLockedFile(const Folder& folder, std::string_view name, std::string_view content);
// Opens the file `name`, never through a link, and locks it. Empty with kBusy when another
// holds the lock, kMissing when there is no such file (also when it was removed while this
// waited for it); what is returned is the file that has the name now.
LockedFile OpenLockedFile(const Folder& folder, std::string_view name);

}  // namespace pavorik
