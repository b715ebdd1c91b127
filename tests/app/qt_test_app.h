#pragma once
// One QApplication for the whole test program, on the offscreen platform, and a private
// configuration folder so that the form state store never writes the user's own.
#include <QApplication>
#include <functional>

namespace pavorik::testing {

QApplication& TestApp();

// Handles Qt's events until pred holds or timeoutMs passes; true when it held.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs);

}  // namespace pavorik::testing
