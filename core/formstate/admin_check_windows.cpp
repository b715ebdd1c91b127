#include <vector>

#include "formstate/admin_check.h"

namespace pavorik::formstate {

namespace {

// The token to ask: the thread's while it impersonates someone, else the process's.
HANDLE OpenQueryToken() {
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return token;
  if (GetLastError() != ERROR_NO_TOKEN) return nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return token;
  return nullptr;
}

}  // namespace

bool GroupsHoldAdministrators(const TOKEN_GROUPS& groups) {
  BYTE sidBuffer[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sidBuffer;
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sidBuffer, &sidSize)) return false;
  for (DWORD i = 0; i < groups.GroupCount; ++i) {
    if (groups.Groups[i].Sid != nullptr && EqualSid(groups.Groups[i].Sid, sidBuffer)) return true;
  }
  return false;
}

bool IsAdministrator() {
  HANDLE token = OpenQueryToken();
  if (token == nullptr) return false;
  // Sized by the token itself: a user of many groups (a domain member, say) is still found.
  DWORD size = 0;
  GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  const bool read =
      size != 0 && GetTokenInformation(token, TokenGroups, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
  CloseHandle(token);
  if (!read) return false;
  // The vector's storage is aligned for any fundamental type, so for TOKEN_GROUPS too.
  return GroupsHoldAdministrators(*reinterpret_cast<const TOKEN_GROUPS*>(buffer.data()));
}

}  // namespace pavorik::formstate
