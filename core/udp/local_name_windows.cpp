#include <windows.h>

#include "platform/wide_text.h"
#include "udp/host_identity.h"

namespace pavorik {

// The DNS host name, the name the socket layer's host name call gives, without needing
// Winsock.
std::string LocalName() {
  DWORD length = 0;
  ::GetComputerNameExW(ComputerNameDnsHostname, nullptr, &length);
  if (length == 0) return {};
  std::wstring name(length, L'\0');
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &length)) return {};
  name.resize(length);
  return Utf8FromWide(name);
}

}  // namespace pavorik
