#pragma once
// The application services on Qt: modal message boxes, the central exception handler,
// the program's path and the end-of-program flag.
#include <atomic>
#include <string>

#include "platform/application.h"

class QWidget;

namespace pavorik {

class QtApplication : public Application {
 public:
  QtApplication() = default;

  // The window message boxes are centred on; may stay null.
  void SetMainWindow(QWidget* window) { main_window_ = window; }
  // Caption of the plain message boxes (the application's title).

  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void HandleException(const std::exception& error) override;
  std::string ExeName() const override;
  bool Terminated() const override { return terminated_; }
  void SetTerminated() { terminated_ = true; }

 private:
  QWidget* main_window_ = nullptr;
  std::string title_ = "Pavorik";
  std::atomic<bool> terminated_{false};
};

}  // namespace pavorik
