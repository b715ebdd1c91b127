#pragma once
// Links made by the tests. Not every system lets a program make them: Wine 8 reports
// success and makes nothing, so each is checked after it is made.
#include <filesystem>
#include <string>

namespace pavorik::testing {

// A symbolic link at `link` to the folder or file `target`; false when none was made.
bool MakeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link);
bool MakeFileLink(const std::filesystem::path& target, const std::filesystem::path& link);

// A second name (a hard link) at `link` for the running test program itself; false when
// none could be made (another volume, say).
bool LinkRunningProgram(const std::filesystem::path& link);

// What a link points to, as far as this system tells it.
std::string LinkText(const std::filesystem::path& link);

}  // namespace pavorik::testing
