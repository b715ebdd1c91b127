// The view operations of the main window, on its Win32 controls.
#include "win/view/main_window.h"
// the Windows headers first
#include <richedit.h>

#include <algorithm>
#include <stdexcept>

#include "platform/wide_text.h"
#include "win/view/child_windows.h"
#include "win/view/picture_area.h"
#include "win/view/status_bar.h"

namespace pavorik {
namespace {

// These four controls are handled through pictureArea_ rather than through Window(c): visibility,
// size and, for lbRebootTimeout, the text all go to the picture area.
bool OnPictureArea(Control c) {
  return c == Control::imgCam || c == Control::imgHeader1 || c == Control::imgHeader2 || c == Control::lbRebootTimeout;
}

// Only the control's own WS_VISIBLE bit is read, so a control counts as visible even while a
// hidden parent keeps it off screen. A null window counts as hidden.
bool HasVisibleStyle(HWND window) { return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE); }

// The buffer is one wider than the reported length to hold the terminator, then cut back to the
// count actually copied. For example, length 5 gives a buffer of 6, the copy returns 5, and 5
// characters are kept.
std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The rectangle comes in screen coordinates and is mapped into the parent's client coordinates. A
// count of 2 treats the RECT as its two corner points.
RECT Place(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Negative sizes become 0. Only the size changes; position and z-order stay.
void Resize(HWND window, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, std::max(0, width), std::max(0, height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void Win32MainWindow::SetVisible(Control c, bool value) {
  if (OnPictureArea(c)) {
    pictureArea_->SetVisible(c, value);
    return;
  }
  HWND window = Window(c);
  if (!window) return;
  // SW_SHOWNA shows the control without activating it.
  ShowWindow(window, value ? SW_SHOWNA : SW_HIDE);
  // Showing or hiding either of these two reruns Relayout, so the other controls take or give back
  // the space. Other controls change only themselves.
  if (c == Control::pnlCamList || c == Control::StatusBar1) Relayout();
}

bool Win32MainWindow::Visible(Control c) const {
  if (OnPictureArea(c)) return pictureArea_->Visible(c);
  return HasVisibleStyle(Window(c));
}

// pnlCamList's width is only stored and then applied by Relayout. pnlBackground is resized inside
// the picture area and keeps its height. Other child windows keep their current height, and
// picture-area controls ignore the call.
void Win32MainWindow::SetWidth(Control c, int value) {
  value = std::max(0, value);
  switch (c) {
    case Control::pnlCamList:
      camListWidth_ = value;
      Relayout();
      return;
    case Control::pnlBackground: pictureArea_->SetPanelSize(value, pictureArea_->PanelHeight()); return;
    default:
      if (!OnPictureArea(c) && Window(c)) Resize(Window(c), value, Height(c));
  }
}

void Win32MainWindow::SetHeight(Control c, int value) {
  value = std::max(0, value);
  switch (c) {
    case Control::pnlControlPanel:
      controlPanelHeight_ = value;
      Relayout();
      return;
    case Control::pnlBackground: pictureArea_->SetPanelSize(pictureArea_->PanelWidth(), value); return;
    default:
      if (!OnPictureArea(c) && Window(c)) Resize(Window(c), Width(c), value);
  }
}

// For pnlCamList and pnlBackground the stored sizes are returned, not measured from a window.
// Picture-area controls are measured through pictureArea_->Place, and the rest through their
// rectangles in the parent.
int Win32MainWindow::Width(Control c) const {
  switch (c) {
    case Control::pnlCamList: return camListWidth_;
    case Control::pnlBackground: return pictureArea_->PanelWidth();
    default:
      if (OnPictureArea(c)) {
        const RECT r = pictureArea_->Place(c);
        return r.right - r.left;
      }
      const RECT r = Place(Window(c));
      return r.right - r.left;
  }
}

// Same order as Width: pnlControlPanel returns the stored value, pnlBackground asks the picture
// area, and other controls are measured.
int Win32MainWindow::Height(Control c) const {
  switch (c) {
    case Control::pnlControlPanel: return controlPanelHeight_;
    case Control::pnlBackground: return pictureArea_->PanelHeight();
    default:
      if (OnPictureArea(c)) {
        const RECT r = pictureArea_->Place(c);
        return r.bottom - r.top;
      }
      const RECT r = Place(Window(c));
      return r.bottom - r.top;
  }
}

// Only the four panels take a colour; for any other control the call does nothing.
void Win32MainWindow::SetColor(Control c, TColor value) {
  switch (c) {
    case Control::pnlLED:
    case Control::pnlCamAttach:
    case Control::pnlControlPanel:
    case Control::pnlCamList: SetPanelColor(Window(c), value); break;
    default: break;  // no other control's colour changes
  }
}

// Apart from the four panels, the answers are fixed values, not read from any window. Unlisted
// controls report the system button face colour converted by FromRgb.
TColor Win32MainWindow::Color(Control c) const {
  switch (c) {
    case Control::pnlLED:
    case Control::pnlCamAttach:
    case Control::pnlControlPanel:
    case Control::pnlCamList: return PanelColor(Window(c));
    case Control::ComboBox1:
    case Control::edLocalRxPort: return 0xFFFFEA;
    case Control::ScrollBox1: return PictureArea::kAreaColor;
    case Control::pnlBackground: return PictureArea::kPanelColor;
    case Control::Memo1: return 0x000000;
    default: return FromRgb(GetSysColor(COLOR_BTNFACE));
  }
}

void Win32MainWindow::SetCaption(Control c, const std::string& value) {
  // The countdown text lives in the picture area, not in a window.
  if (c == Control::lbRebootTimeout) {
    pictureArea_->SetCountdownText(value);
    return;
  }
  HWND window = Window(c);
  // A missing window also makes the call do nothing.
  if (!window || captions_.count(c)) return;  // picture buttons show no caption
  const std::wstring text = WideFromUtf8(value);
  SetWindowTextW(window, text.c_str());
  if (c == Control::Label5 || c == Control::Label6 || c == Control::Label1 || c == Control::Label2) {
    // Labels size themselves to their text.
    HDC dc = GetDC(window);
    // The text is measured with the control's own font selected into its DC. The old object is put
    // back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // The label takes exactly the text extent, with no margin: a 40 by 13 pixel string gives a 40
    // by 13 label.
    Resize(window, size.cx, size.cy);
  }
  // Erasing the whole control keeps the old text from showing behind the new one.
  InvalidateRect(window, nullptr, TRUE);
}

void Win32MainWindow::SetDefault(Control c, bool value) {
  // Only btnSrvStart can be made the default button. startIsDefault_ keeps the state, and the TRUE
  // in BM_SETSTYLE redraws the button.
  if (c != Control::btnSrvStart) return;
  startIsDefault_ = value;
  SendMessageW(Window(c), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

std::string Win32MainWindow::Text(Control c) const {
  if (c == Control::lbRebootTimeout) return pictureArea_->CountdownText();
  // Picture buttons, missing windows and picture-area controls read as empty text.
  if (captions_.count(c)) return std::string();
  HWND window = Window(c);
  if (!window || OnPictureArea(c)) return std::string();
  if (c == Control::Memo1) {
    // The length is asked with GTL_USECRLF, matching the GT_USECRLF read below, so the buffer is
    // wide enough for line breaks expanded to CRLF.
    GETTEXTLENGTHEX length{GTL_USECRLF | GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto count =
        static_cast<std::size_t>(SendMessageW(window, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
    std::wstring text(count + 1, L'\0');
    // The buffer size is given in bytes and includes the terminator.
    GETTEXTEX get{static_cast<DWORD>((count + 1) * sizeof(wchar_t)), GT_USECRLF, 1200, nullptr, nullptr};
    // The result is cut to the number of characters actually copied.
    text.resize(static_cast<std::size_t>(
        SendMessageW(window, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()))));
    return Utf8FromWide(text);
  }
  return Utf8FromWide(WindowText(window));
}

void Win32MainWindow::SetEnabled(Control c, bool value) {
  if (HWND window = Window(c)) EnableWindow(window, value);
}

void Win32MainWindow::SetItems(Control c, const std::vector<std::string>& items) {
  HWND box = Window(c);
  if (c != Control::ComboBox1 && c != Control::cbResolution && c != Control::cbWhiteBalance) return;
  // The edit text is read before the list is reset. Only ComboBox1 gets it back afterwards.
  const std::wstring text = WindowText(box);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    const std::wstring wide = WideFromUtf8(item);
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  if (c == Control::ComboBox1) SetWindowTextW(box, text.c_str());  // the list changes, the text stays
}

int Win32MainWindow::ItemIndex(Control c) const {
  if (c != Control::ComboBox1 && c != Control::cbResolution && c != Control::cbWhiteBalance) return -1;
  // CB_GETCURSEL gives -1 when nothing is selected, the same value returned for a control that is
  // not one of these combo boxes.
  return static_cast<int>(SendMessageW(Window(c), CB_GETCURSEL, 0, 0));
}

void Win32MainWindow::SetItemIndex(Control c, int index) {
  if (c != Control::ComboBox1 && c != Control::cbResolution && c != Control::cbWhiteBalance) return;
  const int count = static_cast<int>(SendMessageW(Window(c), CB_GETCOUNT, 0, 0));
  // -1 is accepted and clears the selection; other out-of-range indexes are ignored. With 3 items,
  // -1 to 2 are accepted.
  if (index < -1 || index >= count) return;
  SendMessageW(Window(c), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool Win32MainWindow::Checked(Control c) const {
  HWND window = Window(c);
  // Only BST_CHECKED counts; an indeterminate box reads as unchecked.
  return window && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32MainWindow::SetFocus(Control c) {
  if (HWND window = Window(c)) ::SetFocus(window);
}

int Win32MainWindow::Tag(Control c) const {
  // Tags are kept in tags_, not on windows. A control that was never tagged reports 0.
  const auto it = tags_.find(c);
  return it == tags_.end() ? 0 : it->second;
}

void Win32MainWindow::SetTag(Control c, int value) { tags_[c] = value; }

void Win32MainWindow::LoadGlyph(Control c, std::span<const std::uint8_t> bytes) {
  if (!captions_.count(c)) return;  // only picture buttons have glyphs
  try {
    // A runtime_error from decoding is rethrown with a fixed message, and the button is then not
    // invalidated.
    glyphs_[c] = Bitmap::Glyph(bytes);
  } catch (const std::runtime_error&) {
    throw std::runtime_error("Bitmap image is not valid");
  }
  InvalidateRect(Window(c), nullptr, FALSE);
}

const Bitmap& Win32MainWindow::Glyph(Control c) const {
  // Controls without a glyph get a reference to one static empty Bitmap, so the reference never
  // dangles.
  static const Bitmap none;
  const auto it = glyphs_.find(c);
  return it == glyphs_.end() ? none : it->second;
}

void Win32MainWindow::Repaint(Control c) {
  if (HWND window = Window(c))
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// --- tBar ---

void Win32MainWindow::SetMin(int value) {
  // The old position is taken before the range changes, so a move caused only by clamping is
  // reported too.
  const int old = position_;
  min_ = value;
  // A min above max drags max along. With min 0 and max 10, SetMin(15) gives 15 to 15, and the
  // position is clamped to 15.
  max_ = std::max(max_, min_);
  ApplyTrackBar(old);
}

void Win32MainWindow::SetMax(int value) {
  const int old = position_;
  max_ = value;
  // Likewise, a max under min drags min down with it.
  min_ = std::min(min_, max_);
  ApplyTrackBar(old);
}

void Win32MainWindow::SetPosition(int value) {
  const int old = position_;
  position_ = value;
  ApplyTrackBar(old);
}

void Win32MainWindow::ApplyTrackBar(int oldPosition) {
  // Clamping comes before the messages, so the bar never gets a position outside its range. The
  // range messages pass FALSE, so only the TBM_SETPOS call redraws.
  position_ = std::clamp(position_, min_, max_);
  HWND bar = Window(Control::tBar);
  SendMessageW(bar, TBM_SETRANGEMIN, FALSE, min_);
  SendMessageW(bar, TBM_SETRANGEMAX, FALSE, max_);
  SendMessageW(bar, TBM_SETPOS, TRUE, position_);
  // Every change of the position, also by the program or by clamping, is reported once.
  if (position_ != oldPosition && OnTrackBarChange) Guard(OnTrackBarChange);
}

// --- picture and status bar ---

void Win32MainWindow::SetPicture(const Picture& picture) { pictureArea_->SetPicture(picture); }
void Win32MainWindow::ClearPicture() { pictureArea_->ClearPicture(); }
void Win32MainWindow::SetPanelText(int index, const std::string& text) { statusBar_->SetPanelText(index, text); }
void Win32MainWindow::SetPanelHtml(int index, bool html) { statusBar_->SetPanelHtml(index, html); }
void Win32MainWindow::SetPanelDark(int index, bool dark) { statusBar_->SetPanelDark(index, dark); }
void Win32MainWindow::SetPanelButton(int index, bool button) { statusBar_->SetPanelButton(index, button); }

// --- LV1 ---

void Win32MainWindow::ListClear() {
  // rows_ mirrors the list view row for row, keeping the full address and image index, so both are
  // cleared together.
  SendMessageW(Window(Control::LV1), LVM_DELETEALLITEMS, 0, 0);
  rows_.clear();
}

// The count comes from rows_, which stays aligned with the control's rows.
int Win32MainWindow::ListCount() const { return static_cast<int>(rows_.size()); }

void Win32MainWindow::ListInsert(int row, const std::string& address, int imageIndex) {
  // Out-of-range rows are clamped: -3 becomes 0, and 99 with 4 rows becomes 4, which appends.
  row = std::clamp(row, 0, ListCount());
  // The column is a hundred pixels wide: a long text is laid out only as far as it can
  // show, so that answers of many kilobytes keep painting and scrolling quick.
  static constexpr std::size_t kShownCharacters = 80;
  std::wstring shown = WideFromUtf8(address);
  // A 100-character address shows its first 80 characters and an ellipsis. rows_ still keeps the
  // whole address.
  if (shown.size() > kShownCharacters) shown = shown.substr(0, kShownCharacters) + L"\u2026";
  HWND list = Window(Control::LV1);
  LVITEMW item{};
  item.mask = LVIF_IMAGE | LVIF_TEXT;
  item.iItem = row;
  // Column 0 carries only the image; the address goes into subitem 1.
  item.pszText = const_cast<wchar_t*>(L"");
  item.iImage = imageIndex;
  // The control returns the index it really used, which can differ from row in a sorted list view.
  // rows_ is inserted at that index to stay aligned.
  const int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // A failed insert throws before rows_ changes, so the mirror stays in step.
  if (at < 0) throw std::runtime_error("The camera list cannot take another row");
  LVITEMW sub{};
  sub.iSubItem = 1;
  sub.pszText = shown.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
  rows_.insert(rows_.begin() + at, Row{address, imageIndex});
}

std::string Win32MainWindow::ListAddress(int row) const {
  return row >= 0 && row < ListCount() ? rows_[static_cast<std::size_t>(row)].address : std::string();
}

int Win32MainWindow::ListImageIndex(int row) const {
  return row >= 0 && row < ListCount() ? rows_[static_cast<std::size_t>(row)].image : -1;
}

void Win32MainWindow::ListSetImageIndex(int row, int imageIndex) {
  // An out-of-range row or an unchanged image sends nothing to the control.
  if (row < 0 || row >= ListCount() || rows_[static_cast<std::size_t>(row)].image == imageIndex) return;
  rows_[static_cast<std::size_t>(row)].image = imageIndex;
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = imageIndex;
  SendMessageW(Window(Control::LV1), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void Win32MainWindow::ListBeginUpdate() {
  // Begin and end calls nest, and only the outermost pair turns redraw off and on. Begin, Begin,
  // End leaves redraw off until the second End.
  if (listUpdates_++ == 0) SendMessageW(Window(Control::LV1), WM_SETREDRAW, FALSE, 0);
}

void Win32MainWindow::ListEndUpdate() {
  // An End with no matching Begin finds the counter at 0 and is ignored.
  if (listUpdates_ == 0 || --listUpdates_ > 0) return;
  HWND list = Window(Control::LV1);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on does not repaint by itself, so the whole list is invalidated.
  InvalidateRect(list, nullptr, TRUE);
}

int Win32MainWindow::ListSelCount() const {
  return static_cast<int>(SendMessageW(Window(Control::LV1), LVM_GETSELECTEDCOUNT, 0, 0));
}

int Win32MainWindow::ListSelected() const {
  // Searching from -1 starts before the first item, so this gives the first selected row, or -1 if
  // none.
  return static_cast<int>(SendMessageW(Window(Control::LV1), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void Win32MainWindow::ListSetColumnWidth(int column, int width) {
  SendMessageW(Window(Control::LV1), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), std::max(0, width));
}

// --- Memo1 ---

void Win32MainWindow::MemoCaretToEnd() {
  HWND memo = Window(Control::Memo1);
  // GTL_USECRLF is left out here, unlike in Text, because selection positions count each line
  // break as one character.
  GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const auto end = static_cast<LONG>(SendMessageW(memo, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  // An empty range at the end puts the caret there without selecting anything.
  CHARRANGE range{end, end};
  SendMessageW(memo, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void Win32MainWindow::MemoSetSelStyle(bool bold) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  // Only the bold bit is in the mask, so colour and other attributes stay. With an empty selection
  // the format applies at the insertion point. MemoCaretToEnd, then the style and colour calls,
  // then MemoSelText appends formatted text.
  format.dwMask = CFM_BOLD;
  format.dwEffects = bold ? CFE_BOLD : 0;
  SendMessageW(Window(Control::Memo1), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void Win32MainWindow::MemoSetSelColor(TColor color) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  // The colour goes through Rgb before it is stored in crTextColor.
  format.crTextColor = Rgb(color);
  SendMessageW(Window(Control::Memo1), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void Win32MainWindow::MemoSelText(const std::string& text) {
  HWND memo = Window(Control::Memo1);
  const std::wstring wide = WideFromUtf8(text);
  // The log is read-only to the user; the program writes it.
  SendMessageW(memo, EM_SETREADONLY, FALSE, 0);
  SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
  SendMessageW(memo, EM_SETREADONLY, TRUE, 0);
}

int Win32MainWindow::MemoLineCount() const {
  // As the toolkit counts: a last empty line after a line break is no line.
  HWND memo = Window(Control::Memo1);
  int count = static_cast<int>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0));
  // EM_LINELENGTH takes a character index, hence the start of the last line. For "a\rb\r" the
  // control counts 3 lines, the last one is empty, and 2 is returned.
  const auto lastStart = SendMessageW(memo, EM_LINEINDEX, static_cast<WPARAM>(count - 1), 0);
  if (count > 0 && SendMessageW(memo, EM_LINELENGTH, static_cast<WPARAM>(lastStart), 0) == 0) --count;
  return std::max(0, count);
}

void Win32MainWindow::MemoCaretToLine(int line) {
  HWND memo = Window(Control::Memo1);
  // EM_LINEINDEX gives -1 for a line past the last, and the caret then goes to the end of the
  // text.
  auto start = static_cast<LONG>(SendMessageW(memo, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  if (start < 0) {
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    start = static_cast<LONG>(SendMessageW(memo, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
  }
  CHARRANGE range{start, start};
  SendMessageW(memo, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

// Scrolls the memo until the caret is in view, so it follows MemoCaretToEnd or MemoCaretToLine.
void Win32MainWindow::MemoScrollCaret() { SendMessageW(Window(Control::Memo1), EM_SCROLLCARET, 0, 0); }

void Win32MainWindow::MemoSetHideSelection(bool value) {
  memoHideSelection_ = value;
  // memoHideSelection_ keeps the value, and the control hides or shows its selection to match.
  SendMessageW(Window(Control::Memo1), EM_HIDESELECTION, value, 0);
}

void Win32MainWindow::SetScreenCursor(TCursor cursor) {
  // Any cursor other than crHourGlass becomes the arrow. SetCursor changes only the current
  // cursor, and hourGlass_ keeps the choice.
  hourGlass_ = cursor == TCursor::crHourGlass;
  SetCursor(LoadCursorW(nullptr, hourGlass_ ? IDC_WAIT : IDC_ARROW));
}

}  // namespace pavorik
