#pragma once
// Drives the Win32 window through its controls' own messages, as a person's clicks
// would reach them: the demo's self-run for its screenshots and the end-to-end test use
// it. Everything here runs on the window's thread.
#include <windows.h>

#include <filesystem>
#include <string>

namespace pavorik {

// A push button pressed (BM_CLICK: pressed and released, its click reported).
void PressButton(HWND button);
// A row of a report list view selected and double clicked at its middle.
void DoubleClickListRow(HWND list, int row);
int ListRowCount(HWND list);
void SetControlText(HWND control, const std::string& text);
// What the screen shows of the window, as a 24-bit BMP file.
bool SaveWindowPicture(HWND window, const std::filesystem::path& file);

}  // namespace pavorik
