#pragma once
// Replacing a file's whole content at once.
#include <string>

namespace pavorik::formstate {

// Writes content to a fresh file beside target (a UTF-8 path) and renames it over target,
// so that a reader sees the old content or the new, never a part, and a failure leaves the
// old file intact. On Linux a file replaced keeps its permission bits. False, with the reason in error,
// on failure.
bool ReplaceFileContent(const std::string& target, const std::string& content, std::string& error);

}  // namespace pavorik::formstate
