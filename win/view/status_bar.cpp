/*
 * Wraps a common status bar with four owner-drawn parts whose text this code draws itself. Setting
 * a panel's text or style reparses it into runs, each with an optional colour, font and blink
 * flag, and invalidates that panel. The parent's WM_DRAWITEM then reaches Draw, which centres the
 * runs in the panel. A window subclass handles the blink timer, keyboard activation of the last
 * panel and its focus rectangle. UpdateBlinkTimer keeps that timer running only while some run
 * blinks.
 */
#include "win/view/status_bar.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/wide_text.h"
#include "win/view/child_windows.h"

namespace pavorik {
namespace {

constexpr UINT_PTR kBlinkTimer = 1;
// Resized turns these widths into running edges of 180, 280, 430 and 480, and raises the last edge
// to the bar's width.
constexpr int kWidths[StatusBar::kPanels] = {180, 100, 150, 50};
constexpr TColor kDarkFace = 0x3C3C3C;
constexpr TColor kDarkText = 0xF0F0F0;

}  // namespace

// One run of a panel's text with the font it is drawn in.
struct StatusBar::Run {
  std::wstring text;
  HFONT font = nullptr;  // owned; null: the bar's font
  bool hasColor = false;
  TColor color = 0;
  bool blink = false;
  // Each run owns its font, so clearing a panel's runs frees the fonts made for them.
  ~Run() {
    if (font) DeleteObject(font);
  }
};

StatusBar::StatusBar(HWND parent, int id, HFONT font) : font_(font) {
  window_ = CreateWindowExW(
      0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CCS_NOPARENTALIGN | CCS_NORESIZE, 0, 0, 0, kHeight,
      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  Resized();
  // Every part is owner-drawn, and Draw takes what it shows from panels_.
  for (int i = 0; i < kPanels; ++i) SendMessageW(window_, SB_SETTEXTW, i | SBT_OWNERDRAW, i);
  At(3).html = true;
  // Subclassed with this as reference data, which Proc reads back.
  SetWindowSubclass(window_, Proc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void StatusBar::Resized() {
  int edges[kPanels];
  int right = 0;
  for (int i = 0; i < kPanels; ++i) edges[i] = (right += kWidths[i]);
  // The last panel runs to the bar's right end (given as such: Wine takes no -1 here).
  RECT client;
  GetClientRect(window_, &client);
  // A bar 800 wide makes the last edge 800, while a bar narrower than 480 keeps 480.
  edges[kPanels - 1] = std::max(edges[kPanels - 1], static_cast<int>(client.right));
  SendMessageW(window_, SB_SETPARTS, kPanels, reinterpret_cast<LPARAM>(edges));
}

StatusBar::~StatusBar() {
  if (blinking_) KillTimer(window_, kBlinkTimer);
  // Removing the subclass stops Proc from using this after destruction.
  RemoveWindowSubclass(window_, Proc, 1);
}

// Out-of-range indices clamp to the first or last panel. The setters reject them first, and the
// getters rely on the clamp.
StatusBar::Panel& StatusBar::At(int index) {
  return panels_[static_cast<std::size_t>(std::clamp(index, 0, kPanels - 1))];
}
const StatusBar::Panel& StatusBar::At(int index) const {
  return panels_[static_cast<std::size_t>(std::clamp(index, 0, kPanels - 1))];
}

const std::string& StatusBar::PanelText(int index) const { return At(index).text; }
bool StatusBar::PanelHtml(int index) const { return At(index).html; }
bool StatusBar::PanelDark(int index) const { return At(index).dark; }
bool StatusBar::PanelButton(int index) const { return At(index).button; }
int StatusBar::PanelWidth(int index) const { return kWidths[std::clamp(index, 0, kPanels - 1)]; }

RECT StatusBar::PanelRect(int index) const {
  RECT r{};
  SendMessageW(window_, SB_GETRECT, static_cast<WPARAM>(std::clamp(index, 0, kPanels - 1)),
               reinterpret_cast<LPARAM>(&r));
  return r;
}

std::string StatusBar::ShownText(int index) const {
  std::wstring text;
  for (const auto& run : At(index).runs) text += run->text;
  return Utf8FromWide(text);
}

void StatusBar::SetPanelText(int index, const std::string& text) {
  if (index < 0 || index >= kPanels) return;
  // The frame handler writes its texts for every frame, mostly unchanged.
  if (At(index).text == text) return;
  At(index).text = text;
  Parse(index);
}

void StatusBar::SetPanelHtml(int index, bool html) {
  if (index < 0 || index >= kPanels) return;
  // Reparses even when the flag is unchanged, because the same text reads differently as markup
  // and as plain text.
  At(index).html = html;
  Parse(index);
}

void StatusBar::SetPanelDark(int index, bool dark) {
  if (index < 0 || index >= kPanels) return;
  At(index).dark = dark;
  Invalidate(index);
}

void StatusBar::SetPanelButton(int index, bool button) {
  if (index < 0 || index >= kPanels) return;
  At(index).button = button;
  Invalidate(index);
}

void StatusBar::Parse(int index) {
  Panel& panel = At(index);
  // Clearing destroys the old runs and their fonts. Plain text becomes a single run, and empty
  // plain text gives none.
  panel.runs.clear();
  std::vector<MarkupRun> runs;
  if (panel.html) {
    runs = ParsePanelMarkup(panel.text);
  } else if (!panel.text.empty()) {
    MarkupRun plain;
    plain.text = panel.text;
    runs.push_back(std::move(plain));
  }
  const RECT r = PanelRect(index);
  // room is the panel height less 2 pixels, and never less than 8.
  const int room = std::max(8, static_cast<int>(r.bottom - r.top) - 2);
  LOGFONTW base{};
  GetObjectW(font_, sizeof base, &base);
  for (const MarkupRun& markup : runs) {
    auto run = std::make_unique<Run>();
    run->text = WideFromUtf8(markup.text);
    run->blink = markup.blink;
    if (markup.color) {
      run->hasColor = true;
      run->color = *markup.color;
    }
    // A font is made only when the markup changes face, size or weight. Otherwise the run keeps
    // null and is drawn in the bar's font.
    if (markup.pointSize || !markup.face.empty() || markup.bold) {
      LOGFONTW look = base;
      if (!markup.face.empty()) {
        const std::wstring face = WideFromUtf8(markup.face);
        // lstrcpynW truncates a long face name to fit LF_FACESIZE, terminator included.
        lstrcpynW(look.lfFaceName, face.c_str(), LF_FACESIZE);
      }
      if (markup.bold) look.lfWeight = FW_BOLD;
      // Points at the 96 pixels an inch the window is laid out for; large sizes shrink
      // to the bar's height.
      if (markup.pointSize) look.lfHeight = -std::min(MulDiv(*markup.pointSize, 96, 72), room);
      // For example, 12 points gives MulDiv(12, 96, 72) = 16 pixels of character height. With a
      // 21-pixel panel, room is 19, so 24 points (32 pixels) becomes 19.
      run->font = CreateFontIndirectW(&look);
    }
    panel.runs.push_back(std::move(run));
  }
  UpdateBlinkTimer();
  Invalidate(index);
}

void StatusBar::Invalidate(int index) {
  const RECT r = PanelRect(index);
  InvalidateRect(window_, &r, FALSE);
}

// The timer starts or stops only on a change. The phase is set to shown on each change, so
// blinking text is visible when blinking starts and when it stops.
void StatusBar::UpdateBlinkTimer() {
  const bool blinks = std::any_of(panels_.begin(), panels_.end(), [](const Panel& panel) {
    return std::any_of(panel.runs.begin(), panel.runs.end(), [](const auto& run) { return run->blink; });
  });
  if (blinks && !blinking_) {
    blinkShown_ = true;
    SetTimer(window_, kBlinkTimer, kBlinkMs, nullptr);
  } else if (!blinks && blinking_) {
    KillTimer(window_, kBlinkTimer);
    blinkShown_ = true;
  }
  blinking_ = blinks;
}

// Each tick repaints only the panels that hold a blinking run.
void StatusBar::Blink() {
  blinkShown_ = !blinkShown_;
  for (int i = 0; i < kPanels; ++i) {
    const Panel& panel = At(i);
    if (std::any_of(panel.runs.begin(), panel.runs.end(), [](const auto& run) { return run->blink; })) Invalidate(i);
  }
}

void StatusBar::Draw(const DRAWITEMSTRUCT& item) {
  const int index = static_cast<int>(item.itemID);
  if (index < 0 || index >= kPanels) return;
  const Panel& panel = At(index);
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  COLORREF text = GetSysColor(COLOR_BTNTEXT);
  // A button panel gets a push-button frame and, when dark, a dark face 2 pixels inside it. Other
  // panels are filled and given a sunken edge.
  if (panel.button) {
    const UINT state = DFCS_BUTTONPUSH;
    DrawFrameControl(dc, &r, DFC_BUTTON, state);
    if (panel.dark) {
      RECT face = r;
      InflateRect(&face, -2, -2);
      HBRUSH brush = CreateSolidBrush(Rgb(kDarkFace));
      FillRect(dc, &face, brush);
      DeleteObject(brush);
    }
  } else {
    HBRUSH brush = CreateSolidBrush(panel.dark ? Rgb(kDarkFace) : GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  }
  if (panel.dark) text = Rgb(kDarkText);

  // The runs on one line, centred, clipped to the panel.
  HGDIOBJ oldFont = SelectObject(dc, font_);
  // Each run is measured in its own font to centre the line. A 180-wide panel with runs totalling
  // 100 pixels starts at left + 40. Text wider than the panel starts at left + 2 and is clipped
  // one pixel inside the edge.
  std::vector<int> widths;
  int total = 0;
  for (const auto& run : panel.runs) {
    SelectObject(dc, run->font ? run->font : font_);
    SIZE size{};
    GetTextExtentPoint32W(dc, run->text.c_str(), static_cast<int>(run->text.size()), &size);
    widths.push_back(size.cx);
    total += size.cx;
  }
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  SetBkMode(dc, TRANSPARENT);
  int x = r.left + std::max(2, static_cast<int>(r.right - r.left - total) / 2);
  for (std::size_t i = 0; i < panel.runs.size(); ++i) {
    const Run& run = *panel.runs[i];
    // A blinking run in its hidden phase still advances x, so the other runs do not move.
    if (!run.blink || blinkShown_) {
      SelectObject(dc, run.font ? run.font : font_);
      SetTextColor(dc, run.hasColor ? Rgb(run.color) : text);
      RECT box{x, r.top, x + widths[i] + 1, r.bottom};
      DrawTextW(dc, run.text.c_str(), static_cast<int>(run.text.size()), &box,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    x += widths[i];
  }
  RestoreDC(dc, saved);
  // The last panel, the one the keyboard clicks, shows a focus rectangle while the bar has focus.
  if (index == kPanels - 1 && GetFocus() == window_) {
    RECT focus = r;
    InflateRect(&focus, -2, -2);
    DrawFocusRect(dc, &focus);
  }
  SelectObject(dc, oldFont);
}

void StatusBar::Clicked(int index) {
  // Invalid indices are ignored, and nothing happens when no handler is set.
  if (index >= 0 && index < kPanels && OnPanelClick) OnPanelClick(index);
}

LRESULT CALLBACK StatusBar::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  auto* bar = reinterpret_cast<StatusBar*>(self);
  switch (message) {
    case WM_TIMER:
      if (wParam == kBlinkTimer) {
        bar->Blink();
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      // Enter key-downs are requested so that they reach WM_KEYDOWN here rather than the dialog's
      // default handling.
      if (lParam && reinterpret_cast<const MSG*>(lParam)->message == WM_KEYDOWN &&
          reinterpret_cast<const MSG*>(lParam)->wParam == VK_RETURN)
        return DLGC_WANTMESSAGE;
      return DLGC_WANTCHARS;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE || wParam == VK_RETURN) {
        bar->Clicked(kPanels - 1);
        return 0;
      }
      break;
    case WM_SETFOCUS:
    // Repaints the last panel to draw or remove its focus rectangle.
    case WM_KILLFOCUS: bar->Invalidate(kPanels - 1); break;
    default: break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace pavorik
