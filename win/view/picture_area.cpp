/*
 * Builds the picture area as a scroll box child window that holds a panel child, and scrolls by
 * moving the panel to negative offsets. Both windows reach this object through the pointer stored
 * in their user data. Setters store state and invalidate the affected rectangles, and drawing
 * waits for the panel's WM_PAINT. There, Paint draws the picture directly, fills the rest of the
 * dirty area with the panel colour and composes each shown overlay off-screen. New pictures go
 * through PictureChanged, which either paints at once or leaves a single pace timer pending, so
 * several pictures within one refresh interval cost one paint.
 */
#include "win/view/picture_area.h"

#include <algorithm>
#include <stdexcept>

#include "platform/wide_text.h"
#include "win/view/child_windows.h"
#include "win/view/design_pictures.h"

namespace pavorik {
namespace {

constexpr wchar_t kScrollBoxClass[] = L"PavorikScrollBox";
constexpr wchar_t kPanelClass[] = L"PavorikPicturePanel";
constexpr UINT_PTR kPaceTimer = 1;
constexpr int kBannerLeft = 15, kBannerWidth = 365, kBannerHeight = 62, kBannerBottomGap = 20;
constexpr int kCountdownLeft = 361, kCountdownTop = 245, kCountdownWidth = 105, kCountdownHeight = 35;
constexpr int kLine = 20;

// The static initializer registers both classes once per process. Both classes get DefWindowProcW,
// and the constructor installs the real procedures only after the user data holds this, so
// messages sent during CreateWindowExW never read an unset pointer.
void RegisterClasses() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kScrollBoxClass;
    RegisterClassExW(&wc);
    wc.lpszClassName = kPanelClass;
    RegisterClassExW(&wc);
    return true;
  }();
  (void)registered;
}

template <typename T>
T* From(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// A design picture that cannot be loaded becomes an empty Bitmap, and Paint treats an empty banner
// as hidden.
Bitmap Banner(const char* name) {
  try {
    return Bitmap(DesignPictureBytes(name));
  } catch (const std::runtime_error&) {
    return Bitmap();  // design data only: the window works without it
  }
}

void Fill(HDC dc, const RECT& r, TColor color) {
  HBRUSH brush = CreateSolidBrush(Rgb(color));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// The refresh rate comes from the screen's device context. IntervalFor turns an unknown rate of 0
// or 1 into 60 Hz, which gives 1000 / 60 = 16 ms.
PictureArea::PictureArea(HWND parent, int scrollBoxId, int panelId, HFONT countdownFont)
    : countdownFont_(countdownFont),
      header1_(Banner("imgHeader1")),
      header2_(Banner("imgHeader2")),
      pacer_(clock_, PaintPacer::IntervalFor([] {
               HDC screen = GetDC(nullptr);
               const int hertz = GetDeviceCaps(screen, VREFRESH);
               ReleaseDC(nullptr, screen);
               return hertz;
             }())) {
  RegisterClasses();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  scrollBox_ =
      CreateWindowExW(0, kScrollBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(scrollBoxId)), instance, nullptr);
  SetWindowLongPtrW(scrollBox_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(scrollBox_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScrollBoxProc));
  panel_ = CreateWindowExW(0, kPanelClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, panelWidth_, panelHeight_, scrollBox_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(panelId)), instance, nullptr);
  SetWindowLongPtrW(panel_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(panel_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PanelProc));
  MeasureCountdown();
}

// The windows can outlive this object while their user data still points to it. Restoring
// DefWindowProcW keeps later messages away from a destroyed PictureArea.
PictureArea::~PictureArea() {
  SetWindowLongPtrW(panel_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
  SetWindowLongPtrW(scrollBox_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW));
}

// A picture with no area, or with fewer bytes than Stride() times height, is shown as no picture.
void PictureArea::SetPicture(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < static_cast<std::size_t>(picture.Stride()) * static_cast<std::size_t>(picture.height)) {
    ClearPicture();
    return;
  }
  // Where a larger picture was, the panel shows again.
  const RECT before{0, 0, pictureWidth_, pictureHeight_};
  InvalidateRect(panel_, &before, FALSE);
  // Only the pointer is kept, and the caller's buffer is read again on every paint until the next
  // SetPicture or ClearPicture.
  picture_ = &picture;
  pictureWidth_ = picture.width;
  pictureHeight_ = picture.height;
  PictureChanged();
}

// The size is kept, so PictureChanged invalidates the old picture's area and Paint fills it with
// the panel colour.
void PictureArea::ClearPicture() {
  picture_ = nullptr;
  PictureChanged();
}

// Invalidation always happens, but painting waits for the pacer. With no timer pending, a zero
// delay paints synchronously, otherwise one timer covers the rest of the interval. For example, 10
// ms after a paint with a 16 ms interval, a 6 ms timer starts. Calls made before it fires only
// grow the invalid region.
void PictureArea::PictureChanged() {
  const RECT r{0, 0, pictureWidth_, pictureHeight_};
  InvalidateRect(panel_, &r, FALSE);
  if (pacerTimer_) return;  // the waiting paint will show this picture
  const auto delay = pacer_.Delay();
  if (delay.count() == 0) {
    UpdateWindow(panel_);
  } else {
    pacerTimer_ = true;
    SetTimer(panel_, kPaceTimer, static_cast<UINT>(delay.count()), nullptr);
  }
}

void PictureArea::SetPanelSize(int width, int height) {
  panelWidth_ = std::max(0, width);
  panelHeight_ = std::max(0, height);
  SetWindowPos(panel_, nullptr, 0, 0, panelWidth_, panelHeight_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The whole panel is invalidated because the banners move with its bottom edge.
  InvalidateRect(panel_, nullptr, FALSE);
  UpdateScrollBars();
}

void PictureArea::SetVisible(Control c, bool visible) {
  switch (c) {
    case Control::imgCam: pictureVisible_ = visible; break;
    case Control::imgHeader1: header1Visible_ = visible; break;
    case Control::imgHeader2: header2Visible_ = visible; break;
    case Control::lbRebootTimeout: countdownVisible_ = visible; break;
    default: return;
  }
  // Unknown controls return early; a known element's place is repainted whether it was just shown
  // or hidden.
  const RECT r = Place(c);
  InvalidateRect(panel_, &r, FALSE);
}

bool PictureArea::Visible(Control c) const {
  switch (c) {
    case Control::imgCam: return pictureVisible_;
    case Control::imgHeader1: return header1Visible_;
    case Control::imgHeader2: return header2Visible_;
    case Control::lbRebootTimeout: return countdownVisible_;
    default: return false;
  }
}

void PictureArea::SetCountdownText(const std::string& text) {
  RECT r = Place(Control::lbRebootTimeout);
  // The old place is invalidated before measuring and the new one after, so a narrowing text
  // leaves no stale pixels and a widening one is fully redrawn.
  InvalidateRect(panel_, &r, FALSE);
  countdownText_ = text;
  countdownWide_ = WideFromUtf8(text);
  MeasureCountdown();
  r = Place(Control::lbRebootTimeout);
  InvalidateRect(panel_, &r, FALSE);
}

void PictureArea::MeasureCountdown() {
  HDC dc = GetDC(panel_);
  HGDIOBJ old = SelectObject(dc, countdownFont_);
  SIZE size{};
  GetTextExtentPoint32W(dc, countdownWide_.c_str(), static_cast<int>(countdownWide_.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(panel_, dc);
  // The box never shrinks below the designed 105 pixels.
  countdownWidth_ = std::max(kCountdownWidth, static_cast<int>(size.cx));
}

RECT PictureArea::Place(Control c) const {
  switch (c) {
    case Control::imgCam: return RECT{0, 0, pictureWidth_, pictureHeight_};
    case Control::imgHeader1:
    case Control::imgHeader2: {
      // Anchored to the panel's left and bottom edges.
      const int top = panelHeight_ - kBannerBottomGap - kBannerHeight;
      // With the default panel height of 480, top is 480 - 20 - 62 = 398, so both banners share
      // rows 398 to 460.
      return RECT{kBannerLeft, top, kBannerLeft + kBannerWidth, top + kBannerHeight};
    }
    case Control::lbRebootTimeout:
      return RECT{kCountdownLeft, kCountdownTop, kCountdownLeft + countdownWidth_, kCountdownTop + kCountdownHeight};
    default: return RECT{};
  }
}

SCROLLINFO PictureArea::Scroll(int bar) const {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  // Without scroll info for the bar, every field is reported as 0 instead of leftover values.
  if (!GetScrollInfo(scrollBox_, bar, &info)) info = SCROLLINFO{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  return info;
}

// The range runs from 0 to size - 1 with a page as large as the client, so a bar is not needed
// once the page covers the panel. Positions clamp to size minus client: a 640-wide panel in a
// 500-wide client allows 0 to 140, so 200 becomes 140.
void PictureArea::UpdateScrollBars() {
  // Twice: one bar showing up can narrow the area enough to need the other.
  for (int pass = 0; pass < 2; ++pass) {
    RECT client;
    GetClientRect(scrollBox_, &client);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = panelWidth_ - 1;
    info.nPage = static_cast<UINT>(client.right);
    info.nPos = scrollX_ = std::clamp(scrollX_, 0, std::max(0, panelWidth_ - static_cast<int>(client.right)));
    SetScrollInfo(scrollBox_, SB_HORZ, &info, TRUE);
    info.nMax = panelHeight_ - 1;
    info.nPage = static_cast<UINT>(client.bottom);
    info.nPos = scrollY_ = std::clamp(scrollY_, 0, std::max(0, panelHeight_ - static_cast<int>(client.bottom)));
    SetScrollInfo(scrollBox_, SB_VERT, &info, TRUE);
  }
  SetWindowPos(panel_, nullptr, -scrollX_, -scrollY_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PictureArea::ScrollTo(int x, int y) {
  scrollX_ = x;
  scrollY_ = y;
  UpdateScrollBars();
}

// Line steps are 20 pixels and page steps are the bar's page. SB_BOTTOM jumps to panel size - 1,
// which the clamp in UpdateScrollBars lowers to the last full page. Unhandled codes change
// nothing.
void PictureArea::ScrollBy(int bar, int code) {
  SCROLLINFO info = Scroll(bar);
  int pos = bar == SB_HORZ ? scrollX_ : scrollY_;
  const int page = static_cast<int>(info.nPage);
  switch (code) {
    case SB_LINEUP: pos -= kLine; break;
    case SB_LINEDOWN: pos += kLine; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = info.nMax; break;
    default: return;
  }
  if (bar == SB_HORZ)
    ScrollTo(pos, scrollY_);
  else
    ScrollTo(scrollX_, pos);
}

// Draws straight from the caller's buffer at 32 bits a pixel. Both callers check picture_ first.
void PictureArea::PaintPicture(HDC dc, int dx, int dy) const {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture_->width;
  info.bmiHeader.biHeight = -picture_->height;  // rows top-down, as the decoder writes them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, dx, dy, static_cast<DWORD>(picture_->width), static_cast<DWORD>(picture_->height), 0, 0, 0,
                    static_cast<UINT>(picture_->height), picture_->pixels.data(), &info, DIB_RGB_COLORS);
}

// Composes one overlay off-screen so that it reaches the screen in a single BitBlt. The layers are
// the panel colour, then the picture shifted by the overlay's top-left corner, then the banner or
// text. For a banner at (15, 398), the picture is drawn at (-15, -398) in the buffer.
void PictureArea::PaintOverlay(HDC dc, const RECT& place, Control c) const {
  const int width = place.right - place.left, height = place.bottom - place.top;
  HDC buffer = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ old = SelectObject(buffer, bitmap);
  Fill(buffer, RECT{0, 0, width, height}, kPanelColor);
  if (picture_ && pictureVisible_) PaintPicture(buffer, -place.left, -place.top);
  if (c == Control::imgHeader1) header1_.Draw(buffer, 0, 0);
  if (c == Control::imgHeader2) header2_.Draw(buffer, 0, 0);
  if (c == Control::lbRebootTimeout) {
    HGDIOBJ oldFont = SelectObject(buffer, countdownFont_);
    SetBkMode(buffer, TRANSPARENT);
    SetTextColor(buffer, Rgb(clBlue));
    RECT box{0, 0, width, height};
    DrawTextW(buffer, countdownWide_.c_str(), static_cast<int>(countdownWide_.size()), &box,
              DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX | DT_NOCLIP);
    SelectObject(buffer, oldFont);
  }
  BitBlt(dc, place.left, place.top, width, height, buffer, 0, 0, SRCCOPY);
  SelectObject(buffer, old);
  DeleteObject(bitmap);
  DeleteDC(buffer);
}

// Excluding the shown overlays and then the picture from the clip region leaves Fill only the
// dirty pixels nothing else covers, so no pixel is painted twice. RestoreDC lifts the exclusions
// before overlays that meet the dirty rectangle are composed.
void PictureArea::Paint(HDC dc, const RECT& dirty) {
  struct Overlay {
    Control c;
    bool shown;
  };
  const Overlay overlays[] = {{Control::imgHeader1, header1Visible_ && !header1_.Empty()},
                              {Control::imgHeader2, header2Visible_ && !header2_.Empty()},
                              {Control::lbRebootTimeout, countdownVisible_}};
  const int saved = SaveDC(dc);
  for (const Overlay& overlay : overlays) {
    if (!overlay.shown) continue;
    const RECT r = Place(overlay.c);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  if (picture_ && pictureVisible_) {
    PaintPicture(dc, 0, 0);
    ExcludeClipRect(dc, 0, 0, picture_->width, picture_->height);
  }
  Fill(dc, dirty, kPanelColor);
  RestoreDC(dc, saved);
  for (const Overlay& overlay : overlays) {
    RECT r = Place(overlay.c), common;
    if (overlay.shown && IntersectRect(&common, &r, &dirty)) PaintOverlay(dc, r, overlay.c);
  }
}

LRESULT CALLBACK PictureArea::ScrollBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PictureArea* area = From<PictureArea>(window);
  switch (message) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(window, &r);
      Fill(reinterpret_cast<HDC>(wParam), r, kAreaColor);
      return 1;
    }
    case WM_SIZE: area->UpdateScrollBars(); return 0;
    case WM_HSCROLL: area->ScrollBy(SB_HORZ, LOWORD(wParam)); return 0;
    case WM_VSCROLL: area->ScrollBy(SB_VERT, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL:
      // One notch of 120 scrolls 120 * 3 * 20 / 120 = 60 pixels, upwards for a positive delta.
      area->ScrollTo(area->scrollX_, area->scrollY_ - GET_WHEEL_DELTA_WPARAM(wParam) * 3 * kLine / WHEEL_DELTA);
      return 0;
    // Clicking takes focus so the arrow keys reach WM_KEYDOWN, and DLGC_WANTARROWS keeps dialog
    // navigation from taking them.
    case WM_LBUTTONDOWN: SetFocus(window); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      const struct {
        WPARAM key;
        int bar, code;
      } keys[] = {{VK_LEFT, SB_HORZ, SB_LINEUP},   {VK_RIGHT, SB_HORZ, SB_LINEDOWN}, {VK_UP, SB_VERT, SB_LINEUP},
                  {VK_DOWN, SB_VERT, SB_LINEDOWN}, {VK_PRIOR, SB_VERT, SB_PAGEUP},   {VK_NEXT, SB_VERT, SB_PAGEDOWN},
                  {VK_HOME, SB_VERT, SB_TOP},      {VK_END, SB_VERT, SB_BOTTOM}};
      for (const auto& key : keys) {
        if (key.key == wParam) {
          area->ScrollBy(key.bar, key.code);
          return 0;
        }
      }
      break;
    }
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK PictureArea::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PictureArea* area = From<PictureArea>(window);
  switch (message) {
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      area->Paint(dc, ps.rcPaint);
      EndPaint(window, &ps);
      // Each paint, whatever caused it, restarts the pacer's interval.
      area->pacer_.Painted();
      return 0;
    }
    case WM_TIMER:
      if (wParam == kPaceTimer) {
        // The timer is one-shot. Clearing it before painting lets the next PictureChanged paint at
        // once or start a new timer.
        KillTimer(window, kPaceTimer);
        area->pacerTimer_ = false;
        UpdateWindow(window);
        return 0;
      }
      break;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pavorik
