#pragma once
// A fresh folder of its own for a test, removed with everything in it afterwards.
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace pavorik::testing {

class TempFolder {
 public:
  TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}
  // Inside base instead of the system's temporary folder.
  explicit TempFolder(const std::filesystem::path& base) {
    // create_directory is false for a name that exists, so a folder is never shared,
    // on every platform (mkdtemp is POSIX only).
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      auto candidate = base / ("pavorik-test-" + std::to_string(random() % 1000000000000ULL));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("no fresh test folder in " + base.string());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of an entry inside, as text.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace pavorik::testing
