#pragma once
// The main window of each test, and the message handling that a program's loop does.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "win/view/main_window.h"
#include "win/view/picture_area.h"
#include "win/view/status_bar.h"

// Rectangles compare and print as x,y width x height; found by argument lookup.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << r.left << "," << r.top << " " << (r.right - r.left) << "x" << (r.bottom - r.top);
}

namespace pavorik::testing {

// Handles the thread's pending messages as the program's loop does.
inline void Pump(Win32MainWindow& w) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // left for whoever ends the loop
      return;
    }
    if (w.PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A key press as the loop gets it, delivered to the focused window.
inline void Key(Win32MainWindow& w, WPARAM key) {
  MSG msg{GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
  if (!w.PreTranslate(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  msg.message = WM_KEYUP;
  msg.lParam = static_cast<LPARAM>(0xC0000001);
  if (!w.PreTranslate(msg)) DispatchMessageW(&msg);
  Pump(w);
}

// The control's place inside its parent window.
inline RECT PlaceOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline RECT Rect(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    w.OnControlEvent = [this](Control c, ViewEvent e) { events.emplace_back(c, e); };
  }
  ~WindowTest() override {
    // A quit posted by a close must not end the next test's loop.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  void ShowAndPaint() {
    w.Show();
    SetForegroundWindow(w.Handle());
    Pump(w);
    events.clear();
  }
  // The colour of a pixel of a window as shown on the screen, 0xRRGGBB.
  static TColor ScreenPixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return (static_cast<TColor>(GetRValue(color)) << 16) | (static_cast<TColor>(GetGValue(color)) << 8) |
           GetBValue(color);
  }

  Win32MainWindow w{GetModuleHandleW(nullptr)};
  std::vector<std::pair<Control, ViewEvent>> events;
};

}  // namespace pavorik::testing
