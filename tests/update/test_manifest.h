#pragma once
// Manifest bodies and files for the update tests.
#include <filesystem>
#include <string>
#include <vector>

namespace pavorik::testing {

// Manifest body lines for the version and files given as (path, mode, content), valid
// until the expiry time given.
struct TestFile {
  std::string path;
  std::string content;
  unsigned mode = 0644;
};
// The tests' clock reads kTestNow; their manifests expire a month later unless told otherwise.
inline constexpr const char* kTestNow = "2030-06-01T12:00:00Z";
inline constexpr const char* kTestExpiry = "2030-07-01T00:00:00Z";
std::string ManifestBody(const std::string& version, const std::vector<TestFile>& files,
                         const std::string& expires = kTestExpiry);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace pavorik::testing
