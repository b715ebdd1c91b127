/*
 * Gives the main window panels filled with a colour and forwards child controls' notifications to
 * the top-level window. CreateColorPanel registers the panel class once, then stores the colour
 * and border in the window's two extra LONG_PTR slots, which PanelProc reads when it erases and
 * frames the panel. PanelProc and the ContainerProc subclass both send WM_COMMAND, WM_NOTIFY,
 * owner-draw, scroll and control-colour messages from their children on to the root window. The
 * parameters are unchanged, so the main window still sees the child's own handle and ID.
 */
#include "win/view/child_windows.h"

#include <commctrl.h>

namespace pavorik {
namespace {

constexpr wchar_t kPanelClass[] = L"PavorikColorPanel";
constexpr int kColorSlot = 0;
// The second extra-bytes slot, right after the colour; RegisterPanelClass reserves room for
// exactly these two.
constexpr int kBorderSlot = sizeof(LONG_PTR);

bool IsChildNotification(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: return true;
    default: return false;
  }
}

LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // GA_ROOT finds the top-level window however deeply this window is nested, so one hop reaches
  // the main window.
  return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Notifications never reach the panel's own handling; colour messages from its children get the
  // main window's answer, including the brush it returns.
  if (IsChildNotification(message)) return PassOn(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      HBRUSH brush = CreateSolidBrush(Rgb(PanelColor(window)));
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      DeleteObject(brush);
      // Nonzero tells Windows the background is erased; the brush lives only for this fill.
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r;
      GetClientRect(window, &r);
      // The border is drawn over the outermost pixels of the client area; None leaves the fill
      // alone but still validates the paint.
      switch (static_cast<PanelBorder>(GetWindowLongPtrW(window, kBorderSlot))) {
        case PanelBorder::Single: FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); break;
        case PanelBorder::Inner: DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT); break;
        case PanelBorder::None: break;
      }
      EndPaint(window, &ps);
      return 0;
    }
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  if (message == WM_ERASEBKGND) {
    // A group box draws only its frame and caption; inside, its panel's colour shows.
    RECT r;
    GetClientRect(window, &r);
    HBRUSH brush = CreateSolidBrush(Rgb(PanelColor(GetParent(window))));
    FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
    DeleteObject(brush);
    return 1;
  }
  // A zero lParam is a menu or accelerator command, and a message naming the group box itself is
  // its own; these stay with the default procedure.
  if (IsChildNotification(message) && lParam != 0 && reinterpret_cast<HWND>(lParam) != window &&
      (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->hwndFrom != window))
    return PassOn(window, message, wParam, lParam);
  return DefSubclassProc(window, message, wParam, lParam);
}

void RegisterPanelClass() {
  // A function-local static runs the lambda once per process, so later panels skip the
  // registration.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PanelProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPanelClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

HWND CreateColorPanel(HWND parent, const RECT& place, TColor color, PanelBorder border, int id) {
  RegisterPanelClass();
  // WS_EX_CONTROLPARENT lets IsDialogMessageW tab into the panel's children; WS_CLIPCHILDREN keeps
  // the fill off them.
  HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                               place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(panel, kColorSlot, static_cast<LONG_PTR>(color));
  SetWindowLongPtrW(panel, kBorderSlot, static_cast<LONG_PTR>(border));
  return panel;
}

void SetPanelColor(HWND panel, TColor color) {
  SetWindowLongPtrW(panel, kColorSlot, static_cast<LONG_PTR>(color));
  // Erasing is requested so WM_ERASEBKGND repaints with the new colour.
  InvalidateRect(panel, nullptr, TRUE);
}

TColor PanelColor(HWND panel) { return static_cast<TColor>(GetWindowLongPtrW(panel, kColorSlot)); }

void PassNotificationsOn(HWND container) { SetWindowSubclass(container, ContainerProc, 1, 0); }

}  // namespace pavorik
