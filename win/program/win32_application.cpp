/*
 * Shows the program's message boxes, owned by the main window once one is set, and finds the path
 * of the running program file.
 */
#include "win/program/win32_application.h"

#include "platform/wide_text.h"

namespace pavorik {
namespace {

// Modal to the main window, or to the whole thread before there is one.
int Box(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  // With no owner, MB_TASKMODAL disables the thread's top-level windows until the box closes.
  if (!owner) flags |= MB_TASKMODAL;
  return MessageBoxW(owner, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), flags);
}

}  // namespace

void Win32Application::ShowMessage(const std::string& text) { Box(main_window_, text, kApplicationTitle, MB_OK); }

bool Win32Application::AskYesNo(const std::string& text, const std::string& caption) {
  return Box(main_window_, text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
}

void Win32Application::HandleException(const std::exception& error) {
  Box(main_window_, error.what(), kApplicationTitle, MB_OK | MB_ICONERROR);
}

std::string Win32Application::ExeName() const {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A zero length is a failure and yields an empty string.
    if (length == 0) return std::string();
    // A length equal to the buffer size means truncation, so the buffer doubles (260, 520, 1040…)
    // and the call repeats.
    if (length < path.size()) return Utf8FromWide(std::wstring_view(path.data(), length));
    path.resize(path.size() * 2);
  }
}

}  // namespace pavorik
