/*
 * Builds the unsigned text of an update manifest for tests, and reads or writes whole files as raw
 * bytes. Tests sign that text and serve the same file contents, so sizes and hashes in the
 * manifest match what is downloaded.
 */
#include "test_manifest.h"

#include <fstream>
#include <sstream>

#include "update/sha256.h"

namespace pavorik::testing {

std::string ManifestBody(const std::string& version, const std::vector<TestFile>& files, const std::string& expires) {
  std::ostringstream out;
  out << "PAVORIK-UPDATE 1\nversion " << version << "\nexpires " << expires << "\n";
  // Each file line carries mode, byte size, SHA-256 hex and path; any mode other than 0755 is
  // written as 0644.
  for (const auto& f : files)
    out << "file " << (f.mode == 0755 ? "0755" : "0644") << " " << f.content.size() << " " << Sha256Hex(f.content)
        << " " << f.path << "\n";
  return out.str();
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace pavorik::testing
