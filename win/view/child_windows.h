#pragma once
// Container windows of the main window: panels filled with a colour (the control panel,
// the camera list panel, the separators and the lamps), and the passing on of their
// children's notifications, so that the main window handles every control's messages in
// one place, however deep the control sits.
#include <windows.h>

#include "viewer/view.h"

namespace pavorik {

enum class PanelBorder {
  None,
  Single,  // a black line: the lamps
  Inner,   // a sunken line: the camera list panel
};

// A panel window; id is its control ID.
HWND CreateColorPanel(HWND parent, const RECT& place, TColor color, PanelBorder border, int id);
void SetPanelColor(HWND panel, TColor color);
TColor PanelColor(HWND panel);

// For a control that holds others (a group box): its children's notifications go on to
// the top-level window.
void PassNotificationsOn(HWND container);

// Win32 wants 0x00BBGGRR.
inline COLORREF Rgb(TColor color) { return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }
inline TColor FromRgb(COLORREF color) {
  return (static_cast<TColor>(GetRValue(color)) << 16) | (static_cast<TColor>(GetGValue(color)) << 8) |
         GetBValue(color);
}

}  // namespace pavorik
