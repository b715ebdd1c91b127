/*
 * Drives controls by sending them the messages that clicks and typing would produce, and saves a
 * window's screen area as a BMP file. SendMessageW waits for the control to handle each message,
 * so a call's effect has happened by the time it returns.
 */
#include "win/program/window_driver.h"

#include <commctrl.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/wide_text.h"

namespace pavorik {

void PressButton(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

void DoubleClickListRow(HWND list, int row) {
  // The row is selected and focused first, as a real click would leave it, so code that reads the
  // selection sees this row.
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
  // For LVM_GETSUBITEMRECT the rectangle carries the request: top names the subitem and left the
  // part to measure; the message overwrites both with the cell's client coordinates.
  RECT cell{};
  cell.top = 1;  // the address column
  cell.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  // The button-up that follows completes the sequence a mouse would send.
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(list, WM_LBUTTONUP, 0, at);
}

int ListRowCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

void SetControlText(HWND control, const std::string& text) { SetWindowTextW(control, WideFromUtf8(text).c_str()); }

bool SaveWindowPicture(HWND window, const std::filesystem::path& file) {
  RECT area{};
  if (!GetWindowRect(window, &area)) return false;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  // BMP rows are padded to a multiple of four bytes: a window 101 pixels wide needs 303 bytes a
  // row, stored as 304.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (bitmap && memory) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // The copy comes from the screen, so anything overlapping the window appears in it too;
    // CAPTUREBLT adds layered windows.
    copied = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
    // Pending GDI drawing is flushed before the DIB's memory is read directly.
    GdiFlush();
    SelectObject(memory, previous);
  }
  std::vector<char> pixels;
  if (copied) pixels.assign(static_cast<const char*>(bits), static_cast<const char*>(bits) + stride * height);
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!copied) return false;

  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return static_cast<bool>(out);
}

}  // namespace pavorik
