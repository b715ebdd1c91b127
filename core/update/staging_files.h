#pragma once
// Where a download waits until it is installed: a fresh folder inside the program folder,
// so that the final renames stay on one volume, and the files written into it.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace pavorik {

// The folder of the running program file.
std::filesystem::path ProgramFolder();

// Makes a fresh folder named kStagingPrefix and six letters or digits inside
// programFolder. Empty, with the system's words in error, on failure.
std::filesystem::path MakeStagingFolder(const std::filesystem::path& programFolder, std::string& error);

// One downloaded file, written as it arrives.
class StagedFileWriter {
 public:
  // Creates the file, which must not exist yet.
  explicit StagedFileWriter(const std::filesystem::path& path);
  ~StagedFileWriter();
  StagedFileWriter(const StagedFileWriter&) = delete;
  StagedFileWriter& operator=(const StagedFileWriter&) = delete;

  bool IsOpen() const;
  bool Write(const char* data, std::size_t size);
  // Puts the content on disk and closes the file. mode: 0644 or 0755, the permission
  // bits on Linux; Windows files have none.
  bool Finish(unsigned mode);
  // The system's words for the last failure.
  const std::string& Error() const { return error_; }

 private:
  struct State;  // the platform's
  std::unique_ptr<State> state_;
  std::string error_;
};

}  // namespace pavorik
