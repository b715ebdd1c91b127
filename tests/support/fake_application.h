/*
 * Stands in for the application in tests. Each message, question and handled exception is appended
 * to a public vector for the test to inspect. Questions return answerYes, and ExeName and
 * Terminated report fields the test sets.
 */
#pragma once
// Records every message and handled exception instead of showing them.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"

namespace pavorik::testing {

class FakeApplication : public Application {
 public:
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    // Runs after the text is recorded, so the callback already finds it in messages.
    if (onMessage) onMessage(text);
  }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    questions.push_back(caption + ": " + text);
    return answerYes;
  }
  void HandleException(const std::exception& error) override { exceptions.push_back(error.what()); }
  std::string ExeName() const override { return exeName; }
  bool Terminated() const override { return terminated.load(); }

  std::vector<std::string> messages;
  std::vector<std::string> exceptions;
  std::vector<std::string> questions;  // "caption: text"
  bool answerYes = true;
  std::function<void(const std::string&)> onMessage;  // runs while the "box" is open
  std::string exeName = "/opt/pavorik/Pavorik.exe";
  // Atomic, so another thread can set it while Terminated reads it.
  std::atomic<bool> terminated{false};
};

}  // namespace pavorik::testing
