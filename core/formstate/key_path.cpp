/*
 * Splits a key path at each backslash into its names, skipping the empty names that leading,
 * trailing or doubled separators would leave.
 */
#include "formstate/key_path.h"

namespace pavorik::formstate {

std::vector<std::string> SplitKeyPath(const std::string& key) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : key) {
    if (c == '\\') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

}  // namespace pavorik::formstate
