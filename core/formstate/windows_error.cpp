/*
 * Turns a Win32 error code into UTF-8 text for messages, and falls back to the bare number.
 */
#include "formstate/windows_error.h"

#include "platform/wide_text.h"

namespace pavorik::formstate {

std::string WindowsErrorText(DWORD code) {
  wchar_t* message = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // The call allocates the buffer itself and returns its length without the terminator; the length
  // is 0 when the code has no text.
  std::wstring text(message != nullptr ? message : L"", length);
  LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  return Utf8FromWide(text);
}

}  // namespace pavorik::formstate
