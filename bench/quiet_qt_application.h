#pragma once
// The Qt application of a benchmark's window: messages go to standard error, never to
// a box, since a modal box would stop the run.
#include <iostream>
#include <string>

#include "app/qt_application.h"

namespace pavorik::bench {

class QuietQtApplication : public QtApplication {
 public:
  // exe_name, when given, stands for the program's path: recordings and snapshots go
  // beside it.
  explicit QuietQtApplication(std::string exe_name = {}) : exe_name_(std::move(exe_name)) {}
  void ShowMessage(const std::string& text) override { std::cerr << "message: " << text << std::endl; }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void HandleException(const std::exception& error) override { std::cerr << "error: " << error.what() << std::endl; }
  std::string ExeName() const override { return exe_name_.empty() ? QtApplication::ExeName() : exe_name_; }

 private:
  std::string exe_name_;
};

}  // namespace pavorik::bench
