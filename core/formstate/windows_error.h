#pragma once
// Windows only: the system's own text for an error number.
#include <windows.h>

#include <string>

namespace pavorik::formstate {

// The message of a Win32 error code in UTF-8, without its line break; "error <code>" when
// the system has no text for it.
std::string WindowsErrorText(DWORD code);

}  // namespace pavorik::formstate
