#pragma once
// Whether a Windows test program runs under Wine, whose sockets are the host's own and
// differ from Windows in a few places the tests name.
#ifdef _WIN32
#include <windows.h>
#endif

namespace pavorik::testing {

inline bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

}  // namespace pavorik::testing
