#include <windows.h>

#include "formstate/config_paths.h"
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/wide_text.h"

namespace pavorik::formstate {

std::string UserConfigDir() {
  PWSTR folder = nullptr;
  std::string result;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder) == S_OK) result = Utf8FromWide(folder);
  // Freed on failure too, as the call's contract asks.
  CoTaskMemFree(folder);
  return result;
}

}  // namespace pavorik::formstate
