#pragma once
// A small INI file reader and writer: "[section]" lines, "key=value" lines below them,
// ';' and '#' comment lines. Section and key names ignore ASCII case and surrounding
// blanks; the first occurrence wins. Lines that fit no rule are ignored when reading
// and kept unchanged when writing. Each call reads the file afresh.
#include <cstdint>
#include <optional>
#include <string>

namespace pavorik {

class TIniFile {
 public:
  // Touches no file.
  explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

  const std::string& FileName() const { return FFileName; }

  // The entry's value with blanks around it removed; nothing when the file, the section or
  // the key is missing or the file cannot be read.
  std::optional<std::string> ReadValue(const std::string& Section, const std::string& Key) const;

  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const;

  // The entry as an integer; Default when it is missing or not an integer.
  std::int32_t ReadInteger(const std::string& Section, const std::string& Key, std::int32_t Default) const;

  // Sets the entry, creating the section and the file when missing; every other line stays
  // as it was. The file is replaced as a whole, so a failure leaves the old file intact.
  // False, with the reason in error when given, when the file cannot be read or written or
  // a name or the value could change other lines (line breaks, '=' in a key, ']' in a section).
  bool WriteString(const std::string& Section, const std::string& Key, const std::string& Value,
                   std::string* error = nullptr);
  bool WriteInteger(const std::string& Section, const std::string& Key, std::int32_t Value,
                    std::string* error = nullptr);

 private:
  std::string FFileName;
};

}  // namespace pavorik
