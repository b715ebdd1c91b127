// The main window's messages: layout, the controls' notifications turned into the
// logic's events, drawing of the owner-drawn controls, keyboard navigation, closing,
// and the form services (geometry, state, show).
#include "win/view/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "win/view/child_windows.h"
#include "win/view/main_window_ids.h"
#include "win/view/picture_area.h"
#include "win/view/status_bar.h"

namespace pavorik {
namespace {

// Colours in 0xRRGGBB order, turned into COLORREF by Rgb. The first two match the fills of the
// control panel and the camera list panel, so labels painted by ControlColor blend into them;
// kEditColor becomes RGB(255, 255, 234) behind enabled edit fields.
constexpr TColor kControlPanelColor = 0xF2F2F2;
constexpr TColor kCamListColor = 0xBFBFBF;
constexpr TColor kEditColor = 0xFFFFEA;
constexpr TColor kLabelGrey = 0x808080;
constexpr TColor kValueColor = 0x0080FF;

// The owner-drawn buttons made by PictureButton; their BN_CLICKED fires a Click.
bool IsPictureButton(Control c) {
  switch (c) {
    case Control::btnFlash:
    case Control::btnSnapshot:
    case Control::btnGrayscale:
    case Control::btnColorBars:
    case Control::btnFlipHorizontal:
    case Control::SpeedButton1: return true;
    default: return false;
  }
}

// A range test on the enum, which holds only while the five radio buttons sit together between
// rbSaturation and rbJpegQuality.
bool IsRadio(Control c) { return c >= Control::rbSaturation && c <= Control::rbJpegQuality; }

}  // namespace

// Subtracts kFirstControlId without any range check; callers must pass an ID in the range that
// OnCommand checks.
Control Win32MainWindow::ControlOfId(int id) { return static_cast<Control>(id - kFirstControlId); }

// Controls that were never created give nullptr, as windows_ is value-initialised.
HWND Win32MainWindow::Window(Control c) const { return windows_[static_cast<std::size_t>(c)]; }

LRESULT CALLBACK Win32MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE brings the this pointer that the constructor passed to CreateWindowExW. Messages
  // before it, and all messages after the destructor clears GWLP_USERDATA, go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // No exception may cross into Windows: what a handler lets out goes to OnException.
  try {
    return self->HandleMessage(message, wParam, lParam);
  } catch (const std::exception& e) {
    if (self->OnException) self->OnException(e);
  } catch (...) {
    if (self->OnException) self->OnException(std::runtime_error("Unknown exception"));
  }
  // A message whose handler threw returns 0, whatever the message.
  return 0;
}

LRESULT Win32MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // Kept for when the window is hidden: the form state store saves it after closing.
      if (IsWindowVisible(window_)) {
        pendingState_ = wParam == SIZE_MAXIMIZED   ? TWindowState::wsMaximized
                        : wParam == SIZE_MINIMIZED ? TWindowState::wsMinimized
                                                   : TWindowState::wsNormal;
      }
      // statusBar_ is still null for the WM_SIZE messages sent while the constructor creates the
      // window, and Relayout dereferences it.
      if (statusBar_) {
        Relayout();
        if (OnFormResize) Guard(OnFormResize);
      }
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // ptMinTrackSize limits the outer window, frame included, not the client area.
      info->ptMinTrackSize = POINT{kMinWidth, kMinHeight};
      return 0;
    }
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_NOTIFY: return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (statusBar_ && item.hwndItem == statusBar_->Handle())
        statusBar_->Draw(item);
      else
        DrawPictureButton(item);
      // TRUE tells the control that the item has been drawn.
      return TRUE;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == Window(Control::tBar)) {
        const int old = position_;
        position_ = static_cast<int>(SendMessageW(Window(Control::tBar), TBM_GETPOS, 0, 0));
        // The trackbar sends several WM_HSCROLL codes for one move, some at an unchanged position.
        // Comparing with the last position read fires OnTrackBarChange once per real change.
        if (position_ != old && OnTrackBarChange) Guard(OnTrackBarChange);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return ControlColor(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SETCURSOR:
      // DefWindowProcW of a child first offers WM_SETCURSOR to its parent, so the wait cursor
      // covers the controls too.
      if (hourGlass_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case DM_GETDEFID: return 0;  // Enter comes as IDOK; OnEnter decides
    // DefWindowProcW would destroy the window; CloseRequested lets the handlers decide instead.
    case WM_CLOSE: CloseRequested(); return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// Stacks the regions: the control panel across the top, a one-pixel separator under it, and the
// status bar at the bottom. Between them come the camera list, a one-pixel vertical separator and
// the scroll box filling the rest. At the designed 1082 by 669 client with the list shown, the
// middle band starts at y 104 and the scroll box at x 145 with width 937. The log keeps its
// offsets of 132 from the right and 93 from the bottom, which puts it at 950, 576.
void Win32MainWindow::Relayout() {
  RECT client;
  GetClientRect(window_, &client);
  const int w = client.right, h = client.bottom;
  // Regions are painted anew where they land: Wine copies a moved window's old pixels,
  // which left parts of the former layout showing.
  const auto place = [](HWND window, int x, int y, int width, int height) {
    // Negative sizes become zero, as when a minimized window's client area is 0 by 0.
    SetWindowPos(window, nullptr, x, y, std::max(0, width), std::max(0, height),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  };
  place(Window(Control::pnlControlPanel), 0, 0, w, controlPanelHeight_);
  place(panel1_, 0, controlPanelHeight_, w, 1);
  // The bar's visibility is read before it is placed; a hidden bar is still moved but takes no
  // height from the middle band.
  const bool barShown = GetWindowLongW(Window(Control::StatusBar1), GWL_STYLE) & WS_VISIBLE;
  place(Window(Control::StatusBar1), 0, h - StatusBar::kHeight, w, StatusBar::kHeight);
  statusBar_->Resized();
  const int top = controlPanelHeight_ + 1;
  const int bottom = h - (barShown ? StatusBar::kHeight : 0);
  const bool listShown = GetWindowLongW(Window(Control::pnlCamList), GWL_STYLE) & WS_VISIBLE;
  const int listWidth = listShown ? camListWidth_ : 0;
  place(Window(Control::pnlCamList), 0, top, listWidth, bottom - top);
  place(panel2_, listWidth, top, 1, bottom - top);
  place(Window(Control::ScrollBox1), listWidth + 1, top, w - listWidth - 1, bottom - top);
  // Anchored to the client area's right and bottom edges.
  place(Window(Control::Memo1), w - (kClientWidth - 950), h - (kClientHeight - 576), 124, 62);
}

// Catches only std::exception; anything else leaves through WindowProc's catch-all. A handler that
// throws leaves the variables it was filling, such as canClose in CloseRequested, at whatever it
// set before the throw.
void Win32MainWindow::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    if (OnException) OnException(e);
  }
}

void Win32MainWindow::Fire(Control c, ViewEvent e) {
  // Every control event goes through here, so without OnControlEvent the event is dropped.
  if (OnControlEvent) Guard([&] { OnControlEvent(c, e); });
}

void Win32MainWindow::OnCommand(int id, int code) {
  // IsDialogMessageW turns Enter into IDOK because DM_GETDEFID reports no default button.
  if (id == IDOK) {
    OnEnter();
    return;
  }
  // IDs outside the controls' range are dropped before ControlOfId sees them.
  if (id < kFirstControlId || id > IdOf(Control::Memo1)) return;
  const Control c = ControlOfId(id);
  if (IsRadio(c)) {
    // A radio button's click comes when it becomes the checked one.
    if (code == BN_CLICKED && Checked(c) && checkedRadio_ != c) {
      checkedRadio_ = c;
      Fire(c, ViewEvent::Click);
    }
    return;
  }
  if (c == Control::cbResolution) {
    // Only the user's choice: the program's selection sends no notification.
    if (code == CBN_SELCHANGE) Fire(c, ViewEvent::Change);
    return;
  }
  // Edit fields and the other combo boxes fire nothing; of the buttons' codes only BN_CLICKED
  // counts.
  if (code == BN_CLICKED) {
    switch (c) {
      case Control::btnSrvStart:
      case Control::Button1:
      case Control::Button2:
      case Control::Button3:
      case Control::Button4:
      case Control::btnPictureOptionsSET: Fire(c, ViewEvent::Click); break;
      default:
        if (IsPictureButton(c)) Fire(c, ViewEvent::Click);
    }
  }
}

void Win32MainWindow::OnEnter() {
  HWND focus = GetFocus();
  if (focus == Window(Control::LV1)) {
    // Enter attaches the camera under the cursor as a double click on it does.
    const int row = static_cast<int>(SendMessageW(focus, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    // With no focused row, as in an empty list, Enter does nothing.
    if (row < 0) return;
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    // The focused row is selected first, so it is selected when DblClick fires, as a double click
    // would leave it.
    SendMessageW(focus, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    Fire(Control::LV1, ViewEvent::DblClick);
    return;
  }
  // A focused picture button takes Enter as a click on itself.
  for (Control c : {Control::btnFlash, Control::btnSnapshot, Control::btnGrayscale, Control::btnColorBars,
                    Control::btnFlipHorizontal, Control::SpeedButton1}) {
    if (focus == Window(c)) {
      Fire(c, ViewEvent::Click);
      return;
    }
  }
  HWND start = Window(Control::btnSrvStart);
  // Otherwise Enter clicks START only while it is the default button, shown and enabled; on any
  // other control it does nothing.
  if (startIsDefault_ && IsWindowVisible(start) && IsWindowEnabled(start)) Fire(Control::btnSrvStart, ViewEvent::Click);
}

LRESULT Win32MainWindow::OnNotify(const NMHDR& header) {
  if (header.hwndFrom == Window(Control::LV1)) {
    switch (header.code) {
      case NM_DBLCLK: Fire(Control::LV1, ViewEvent::DblClick); return 0;
      // The list view reports Enter itself; this path and IDOK both end in OnEnter.
      case NM_RETURN: OnEnter(); return 0;
      // A list view's NM_CUSTOMDRAW carries an NMLVCUSTOMDRAW that begins with this header.
      case NM_CUSTOMDRAW: return ListCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<NMHDR*>(&header)));
      default: return 0;
    }
  }
  if (statusBar_ && header.hwndFrom == statusBar_->Handle() && header.code == NM_CLICK) {
    const auto& mouse = reinterpret_cast<const NMMOUSE&>(header);
    // dwItemSpec is the part index; SB_SIMPLEID comes from a bar in simple mode and names no
    // panel.
    if (mouse.dwItemSpec != SB_SIMPLEID) statusBar_->Clicked(static_cast<int>(mouse.dwItemSpec));
    return TRUE;
  }
  return 0;
}

LRESULT Win32MainWindow::ListCustomDraw(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    // Asks for item and then subitem notifications so that each cell can be coloured.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      // The address cells take the brush colour that the logic picks for the row; a
      // selected row keeps the selection's colour.
      const int row = static_cast<int>(draw.nmcd.dwItemSpec);
      if (SendMessageW(draw.nmcd.hdr.hwndFrom, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED))
        return CDRF_DODEFAULT;
      // Column 0, the mark column, stays white; if OnListRowColor throws, the cell stays white as
      // well.
      TColor color = clWhite;
      if (draw.iSubItem > 0 && OnListRowColor) Guard([&] { color = OnListRowColor(row); });
      draw.clrTextBk = Rgb(color);
      // CDRF_NEWFONT makes the list view use the changed clrTextBk.
      return CDRF_NEWFONT;
    }
    default: return CDRF_DODEFAULT;
  }
}

void Win32MainWindow::DrawPictureButton(const DRAWITEMSTRUCT& item) {
  // Only buttons are drawn here; the status bar's items are routed to it before this call.
  if (item.CtlType != ODT_BUTTON) return;
  const Control c = ControlOfId(static_cast<int>(item.CtlID));
  RECT r = item.rcItem;
  const bool pressed = item.itemState & ODS_SELECTED;
  // DFCS_ADJUSTRECT shrinks r to the face inside the frame, which the focus rectangle then uses.
  DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pressed ? DFCS_PUSHED : 0));
  const auto glyph = glyphs_.find(c);
  if (glyph != glyphs_.end() && !glyph->second.Empty()) {
    const int shift = pressed ? 1 : 0;
    // The glyph is centred on the whole button and moves one pixel right and down while the button
    // is pressed. A 32-pixel glyph on a 49-pixel button at left 258 goes to x (258 + 307 - 32) / 2
    // = 266, or 267 when pressed.
    glyph->second.Draw(item.hDC, (item.rcItem.left + item.rcItem.right - glyph->second.Width()) / 2 + shift,
                       (item.rcItem.top + item.rcItem.bottom - glyph->second.Height()) / 2 + shift);
  }
  if (item.itemState & ODS_FOCUS) {
    RECT focus = r;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(item.hDC, &focus);
  }
}

LRESULT Win32MainWindow::ControlColor(UINT message, HDC dc, HWND control) {
  // These messages also come from controls inside panels and group boxes, passed on with the
  // control's own handle.
  const bool edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  TColor background = kControlPanelColor;
  // IsChild holds for descendants at any depth, so every control in the camera list panel gets its
  // grey.
  if (IsChild(Window(Control::pnlCamList), control)) background = kCamListColor;
  HWND address = Window(Control::ComboBox1);
  const bool isEditBox =
      control == Window(Control::edLocalRxPort) || control == address || GetParent(control) == address;
  if (edit && !isEditBox)
    return DefWindowProcW(window_, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  // A disabled edit box keeps the panel colour behind grey text.
  if (isEditBox && IsWindowEnabled(control)) background = kEditColor;
  TColor text = FromRgb(GetSysColor(COLOR_BTNTEXT));
  if (control == Window(Control::Label5) || control == Window(Control::Label6)) text = kLabelGrey;
  if (control == Window(Control::lbValue)) text = kValueColor;
  if (!IsWindowEnabled(control)) text = FromRgb(GetSysColor(COLOR_GRAYTEXT));
  SetTextColor(dc, Rgb(text));
  SetBkColor(dc, Rgb(background));
  // One brush per background colour, created on first use and kept in brushes_ until the
  // destructor deletes it. The returned brush must last through the control's painting, so it is
  // not deleted here.
  HBRUSH& brush = brushes_[background];
  if (!brush) brush = CreateSolidBrush(Rgb(background));
  return reinterpret_cast<LRESULT>(brush);
}

bool Win32MainWindow::PreTranslate(MSG& msg) {
  // Messages for other windows, and any before the window exists, go on to normal dispatch.
  if (!window_ || (msg.hwnd != window_ && !IsChild(window_, msg.hwnd))) return false;
  // IsDialogMessageW handles Tab, the arrow keys and Enter. The WS_EX_CONTROLPARENT style on
  // panels and group boxes lets it reach the controls nested in them.
  return IsDialogMessageW(window_, &msg) != FALSE;
}

void Win32MainWindow::CloseRequested() {
  bool canClose = true;
  // canClose starts true and action starts as caHide, so with no handlers a close ends the
  // program.
  if (OnCloseQuery) Guard([&] { OnCloseQuery(this, canClose); });
  if (!canClose) return;
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) Guard([&] { OnClose(this, action); });
  switch (action) {
    case TCloseAction::caNone: return;
    case TCloseAction::caMinimize: ShowWindow(window_, SW_MINIMIZE); return;
    default:
      // Closing the main window ends the program: its loop ends, then it destroys us.
      ShowWindow(window_, SW_HIDE);
      PostQuitMessage(0);
  }
}

void Win32MainWindow::Show() {
  // OnShow runs only while the window is still hidden, so a repeated Show does not raise it again.
  if (OnShow && !IsWindowVisible(window_)) Guard([&] { OnShow(this); });
  // pendingState_ holds what SetWindowState asked for while hidden, or else the last state seen by
  // WM_SIZE.
  const int show = pendingState_ == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
                   : pendingState_ == TWindowState::wsMinimized ? SW_SHOWMINIMIZED
                                                                : SW_SHOWNORMAL;
  ShowWindow(window_, show);
  // UpdateWindow paints at once, before the list's resize handler runs.
  UpdateWindow(window_);
  // The list has its size now: its resize handler fits the address column to it.
  Fire(Control::LV1, ViewEvent::Resize);
}

void Win32MainWindow::FireDestroy() {
  if (OnDestroy) Guard([&] { OnDestroy(this); });
}

// --- TForm ---

namespace {

// The window's rectangle; a minimized window gives the place it returns to.
RECT Outer(HWND window) {
  RECT r{};
  if (IsIconic(window)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(window, &placement);
    return placement.rcNormalPosition;
  }
  GetWindowRect(window, &r);
  return r;
}

void Move(HWND window, int x, int y, int width, int height, UINT flags) {
  // Callers pass SWP_NOSIZE or SWP_NOMOVE, so the zeros they give for the other pair are ignored.
  SetWindowPos(window, nullptr, x, y, width, height, flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

int Win32MainWindow::Left() const { return Outer(window_).left; }
int Win32MainWindow::Top() const { return Outer(window_).top; }
int Win32MainWindow::Width() const {
  const RECT r = Outer(window_);
  return r.right - r.left;
}
int Win32MainWindow::Height() const {
  const RECT r = Outer(window_);
  return r.bottom - r.top;
}
// Each setter reads the other coordinate back, so only one of them changes.
void Win32MainWindow::SetLeft(int value) { Move(window_, value, Top(), 0, 0, SWP_NOSIZE); }
void Win32MainWindow::SetTop(int value) { Move(window_, Left(), value, 0, 0, SWP_NOSIZE); }
void Win32MainWindow::SetWidth(int value) { Move(window_, 0, 0, value, Height(), SWP_NOMOVE); }
void Win32MainWindow::SetHeight(int value) { Move(window_, 0, 0, Width(), value, SWP_NOMOVE); }

TWindowState Win32MainWindow::WindowState() const {
  // While the window is hidden, the state is the one Show will apply; while it is shown, the state
  // is read from the window.
  if (!IsWindowVisible(window_)) return pendingState_;
  if (IsIconic(window_)) return TWindowState::wsMinimized;
  if (IsZoomed(window_)) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

void Win32MainWindow::SetWindowState(TWindowState value) {
  pendingState_ = value;
  if (!IsWindowVisible(window_)) return;  // Show applies it
  switch (value) {
    case TWindowState::wsMaximized: ShowWindow(window_, SW_MAXIMIZE); break;
    case TWindowState::wsMinimized: ShowWindow(window_, SW_MINIMIZE); break;
    case TWindowState::wsNormal: ShowWindow(window_, SW_RESTORE); break;
  }
}

// Sizes of the primary display in pixels.
int Win32MainWindow::ScreenWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
int Win32MainWindow::ScreenHeight() const { return GetSystemMetrics(SM_CYSCREEN); }

}  // namespace pavorik
