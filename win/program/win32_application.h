#pragma once
// The application services on Win32: modal message boxes with UTF-16 texts over the
// main window, the central exception handler, the program's path and the end-of-program
// flag. A message box runs its own modal loop, which the dispatcher's hidden window
// shares, so queued work and timers keep running while it is open.
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/application.h"

namespace pavorik {

class Win32Application : public Application {
 public:
  // The window message boxes belong to; may stay null.
  void SetMainWindow(HWND window) { main_window_ = window; }

  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void HandleException(const std::exception& error) override;
  std::string ExeName() const override;
  bool Terminated() const override { return terminated_; }
  void SetTerminated() { terminated_ = true; }

 private:
  HWND main_window_ = nullptr;
  std::atomic<bool> terminated_{false};
};

// The application's title, the caption of its plain message boxes.
inline constexpr const char* kApplicationTitle = "Pavorik";

}  // namespace pavorik
