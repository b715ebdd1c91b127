#pragma once
// Key paths of the per-user store: names separated by '\'.
#include <string>
#include <vector>

namespace pavorik::formstate {

// The names of a key path; repeated, leading and trailing separators are dropped, so
// "\Software\\Cam\" and "Software\Cam" name the same key.
std::vector<std::string> SplitKeyPath(const std::string& key);

}  // namespace pavorik::formstate
