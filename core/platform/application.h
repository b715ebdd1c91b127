#pragma once
// The application-wide services the core reaches: modal messages, the central
// exception handler, the program's path and whether the program is ending.
#include <exception>
#include <string>

namespace pavorik {

class Application {
 public:
  virtual ~Application() = default;

  // Owner thread only. Shows a modal message; pending owner-thread work keeps being
  // handled while it is open, so handlers may run nested inside this call.
  virtual void ShowMessage(const std::string& text) = 0;

  // Owner thread only. A modal question with the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;

  // Owner thread only. Reports an exception that no caller takes, as a message to the user.
  virtual void HandleException(const std::exception& error) = 0;

  // Full path of the running program file.
  virtual std::string ExeName() const = 0;

  // Any thread. True once the program has started to end.
  virtual bool Terminated() const = 0;
};

}  // namespace pavorik
