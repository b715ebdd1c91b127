// Building the main window: its controls at their designed places, with their captions,
// hints, fonts and start content, created in tab order.
#include "win/view/main_window.h"
// the Windows headers first
#include <richedit.h>

#include <stdexcept>

#include "platform/wide_text.h"
#include "win/view/child_windows.h"
#include "win/view/design_pictures.h"
#include "win/view/main_window_ids.h"
#include "win/view/picture_area.h"
#include "win/view/status_bar.h"

namespace pavorik {
namespace {

// Registered by the constructor; WindowProc serves the windows of this class.
constexpr wchar_t kWindowClass[] = L"PavorikMainWindow";
// Width of the list's first column, where the marks show; the address column takes the rest of the
// 132-pixel list, 107 pixels.
constexpr int kMarkColumn = 25;

// A negative height asks for a character height of that many pixels, not a cell height; FF_SWISS
// guides the choice of a substitute when the face is missing.
HFONT MakeFont(const wchar_t* face, int pixels, bool bold = false, BYTE charset = DEFAULT_CHARSET,
               BYTE quality = DEFAULT_QUALITY) {
  return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_SWISS, face);
}

// Verdana with the East European character set, as most controls use it.
HFONT Verdana(int pixels, bool bold = false) { return MakeFont(L"Verdana", pixels, bold, EASTEUROPE_CHARSET); }

// Turns left, top, width and height into a RECT: At(7, 10, 246, 56) spans 7 to 253 across and 10
// to 66 down.
RECT At(int x, int y, int width, int height) { return RECT{x, y, x + width, y + height}; }

// Measures text in a font on the screen's DC and puts the DC's old font back before releasing it;
// the labels are sized to their captions this way.
SIZE TextSize(HFONT font, const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

}  // namespace

// The window's fonts, made when fonts_ is built. As fonts_ is a member, they are deleted only
// after the destructor's body has destroyed the window and the controls that use them.
struct Win32MainWindow::Fonts {
  HFONT tahoma = MakeFont(L"Tahoma", 11);
  HFONT verdana = Verdana(11);
  HFONT verdanaBold = Verdana(11, true);
  HFONT verdanaSmall = Verdana(9);
  HFONT value = Verdana(16, true);
  HFONT countdown = Verdana(29, true);
  HFONT log = MakeFont(L"Courier New", 15, false, DEFAULT_CHARSET, NONANTIALIASED_QUALITY);
  ~Fonts() {
    for (HFONT font : {tahoma, verdana, verdanaBold, verdanaSmall, value, countdown, log}) DeleteObject(font);
  }
};

// fonts_ is made in the initialiser list because the builders called below select its fonts.
Win32MainWindow::Win32MainWindow(HINSTANCE instance) : TForm(nullptr), instance_(instance), fonts_(new Fonts) {
  TComponent::SetName("Form1");
  // The common control classes are registered once per process; later constructions skip the call.
  static const bool initialised = [] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                                                       ICC_TAB_CLASSES | ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&controls);
  }();
  (void)initialised;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // COLOR_BTNFACE + 1 is the form Windows takes for a system colour given as a class brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  // The program's icon when its resources have one (ID 1), else Windows' own.
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  // The outer size is derived so that the client area is exactly 1082 by 669 under this style;
  // FALSE says the window has no menu.
  RECT outer{0, 0, kClientWidth, kClientHeight};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  AdjustWindowRectEx(&outer, style, FALSE, WS_EX_CONTROLPARENT);
  // Passing this as the create parameter lets WindowProc attach the object at WM_NCCREATE.
  window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, L"Pavorik ", style, CW_USEDEFAULT, CW_USEDEFAULT,
                            outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, this);
  if (!window_) throw std::runtime_error("The main window cannot be created");
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->tahoma), FALSE);

  // The one tooltip window for all hints, owned by the main window. TTS_ALWAYSTIP shows tips while
  // the window is inactive, and TTS_NOPREFIX keeps the ampersand in "Black & White".
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                             0, window_, nullptr, instance, nullptr);
  // Tips appear after 100 milliseconds, and a maximum width of 400 pixels lets long hints wrap.
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, 100);
  SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);

  // Tab follows the creation order of sibling windows, so the order of building is the order of
  // tabbing. The status bar is built before Relayout, which needs it.
  BuildControlPanel();
  BuildCamList();
  pictureArea_ = std::make_unique<PictureArea>(window_, IdOf(Control::ScrollBox1), IdOf(Control::pnlBackground),
                                               fonts_->countdown);
  // The picture area makes its own windows; they are recorded so that Window answers for the
  // scroll box and for the controls painted on the panel.
  windows_[static_cast<std::size_t>(Control::ScrollBox1)] = pictureArea_->ScrollBox();
  for (Control c :
       {Control::pnlBackground, Control::imgCam, Control::imgHeader1, Control::imgHeader2, Control::lbRebootTimeout})
    windows_[static_cast<std::size_t>(c)] = pictureArea_->Panel();
  BuildStatusAndLog();
  Relayout();
}

Win32MainWindow::~Win32MainWindow() {
  // The arrow cursor is put back so the wait cursor does not outlive the window.
  if (hourGlass_) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  // The status bar and the picture area go first, while the window they live in still exists.
  statusBar_.reset();
  pictureArea_.reset();
  if (window_) {
    // Clearing the pointer first keeps WindowProc from calling into this object during
    // DestroyWindow.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (marks_) ImageList_Destroy(marks_);
  for (auto& [color, brush] : brushes_) DeleteObject(brush);
}

HWND Win32MainWindow::Create(Control c, HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style,
                             const RECT& place, HFONT font, DWORD exStyle) {
  // WS_CHILD and WS_VISIBLE are added to every style; the control ID is IdOf(c), which ControlOfId
  // turns back into the control.
  HWND control = CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left,
                                 place.top, place.right - place.left, place.bottom - place.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(c))), instance_, nullptr);
  // A control that cannot be created makes the whole constructor throw.
  if (!control) throw std::runtime_error("A control of the main window cannot be created");
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  windows_[static_cast<std::size_t>(c)] = control;
  return control;
}

void Win32MainWindow::AddHint(Control c, const wchar_t* hint) {
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch that
  // control's mouse messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(Window(c));
  tool.lpszText = const_cast<wchar_t*>(hint);
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::string Win32MainWindow::Hint(Control c) const {
  // A hint longer than 255 characters comes back cut; a control without a tool leaves the buffer
  // empty.
  wchar_t text[256] = L"";
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(Window(c));
  tool.lpszText = text;
  // The tool is found by the same owner and control handle that AddHint registered.
  SendMessageW(tooltip_, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
  return Utf8FromWide(text);
}

HWND Win32MainWindow::PictureButton(Control c, const RECT& place, const wchar_t* hint, const char* glyph) {
  // The window text names the button for screen readers; it shows only its glyph.
  std::wstring name = hint ? hint : L"Snapshot";
  // Spaces are cut from both ends of the name: " FLASH LIGHT - ON / OFF " becomes "FLASH LIGHT -
  // ON / OFF".
  name = name.substr(name.find_first_not_of(L' '));
  name.erase(name.find_last_not_of(L' ') + 1);
  // An ampersand in a control's text marks a key to press; this one is only a letter.
  for (std::size_t at = name.find(L'&'); at != std::wstring::npos; at = name.find(L'&', at + 2))
    name.insert(at, 1, L'&');
  // Each picture button starts its own group, so the arrow keys do not move between them; owner
  // drawing leaves the face to DrawPictureButton.
  HWND button = Create(c, Window(Control::pnlControlPanel), L"BUTTON", name, BS_OWNERDRAW | WS_TABSTOP | WS_GROUP,
                       place, fonts_->verdana);
  // An empty caption is recorded, since the window text serves only as the button's name.
  captions_[c] = L"";
  if (hint) AddHint(c, hint);
  if (glyph) {
    try {
      // Decoded premultiplied, the form Bitmap::Draw blends; a button with no entry in glyphs_
      // draws only its frame.
      glyphs_[c] = Bitmap(DesignPictureBytes(glyph));
    } catch (const std::runtime_error&) {
      // design data only: the button works without its picture
    }
  }
  return button;
}

void Win32MainWindow::BuildControlPanel() {
  // Same height as controlPanelHeight_ and same colour as kControlPanelColor, which ControlColor
  // paints behind the labels.
  HWND panel = CreateColorPanel(window_, At(0, 0, kClientWidth, 103), 0xF2F2F2, PanelBorder::None,
                                IdOf(Control::pnlControlPanel));
  windows_[static_cast<std::size_t>(Control::pnlControlPanel)] = panel;

  // The server group; its bold caption leaves room for the two lamps on its line.
  HWND server = Create(Control::grbxUDPsrv, panel, L"BUTTON", L"                UDP SERWER ",
                       BS_GROUPBOX | WS_CLIPCHILDREN, At(7, 10, 246, 56), fonts_->verdanaBold, WS_EX_CONTROLPARENT);
  // Without the subclass, the START click and the other notifications would stop at the group box,
  // which is the controls' parent.
  PassNotificationsOn(server);
  // The two lamps are children of the group box, on its caption line, inside the caption's leading
  // spaces.
  windows_[static_cast<std::size_t>(Control::pnlLED)] =
      CreateColorPanel(server, At(13, 2, 17, 9), clBlue, PanelBorder::Single, IdOf(Control::pnlLED));
  windows_[static_cast<std::size_t>(Control::pnlCamAttach)] =
      CreateColorPanel(server, At(32, 2, 17, 9), clGreen, PanelBorder::Single, IdOf(Control::pnlCamAttach));
  for (auto [c, x, text] :
       {std::tuple{Control::Label5, 6, L"Local IP:"}, std::tuple{Control::Label6, 133, L"RX Port"}}) {
    // Each label is sized to its text in the small Verdana.
    const SIZE size = TextSize(fonts_->verdanaSmall, text);
    Create(c, server, L"STATIC", text, SS_LEFT | SS_NOPREFIX, At(x, 13, size.cx, size.cy), fonts_->verdanaSmall);
  }
  HWND address =
      Create(Control::ComboBox1, server, L"COMBOBOX", L"",
             CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, At(6, 28, 121, 200), fonts_->verdana);
  // The combo box's edit field starts with the text 0.0.0.0.
  SetWindowTextW(address, L"0.0.0.0");
  Create(Control::edLocalRxPort, server, L"EDIT", L"3344", ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, At(133, 28, 45, 19),
         fonts_->verdana, WS_EX_CLIENTEDGE);
  // BS_DEFPUSHBUTTON matches startIsDefault_, which also starts true.
  Create(Control::btnSrvStart, server, L"BUTTON", L"START", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
         At(184, 24, 56, 25), fonts_->verdana);

  // The picture buttons.
  PictureButton(Control::btnFlash, At(258, 15, 49, 49), L" FLASH LIGHT - ON / OFF ", nullptr);
  // With no hint, the button's name falls back to Snapshot.
  PictureButton(Control::btnSnapshot, At(308, 15, 49, 49), nullptr, "glyph_snapshot");
  PictureButton(Control::btnGrayscale, At(358, 15, 49, 49), L" Black & White / RGB - TOGGLE ", nullptr);
  PictureButton(Control::btnColorBars, At(408, 15, 49, 49), L" Color Bars - ON / OFF ", "glyph_colorbars");
  PictureButton(Control::btnFlipHorizontal, At(461, 15, 49, 49), L" Flip horizontal - Mirror ", "glyph_mirror");

  // The second row: frame size, white balance, restart, defaults.
  const SIZE res = TextSize(fonts_->verdana, L"res: ");
  Create(Control::Label1, panel, L"STATIC", L"res: ", SS_LEFT | SS_NOPREFIX, At(7, 79, res.cx, res.cy),
         fonts_->verdana);
  HWND resolution =
      Create(Control::cbResolution, panel, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
             At(35, 75, 116, 200), fonts_->verdana);
  for (const wchar_t* item : {L" 480x320 HVGA ", L" 640x480 VGA", L" 800x600 SVGA", L"1024x768 XGA", L"1280x720 HD"})
    SendMessageW(resolution, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // Index 1, " 640x480 VGA", matches the status bar's starting "Res: 640x480".
  SendMessageW(resolution, CB_SETCURSEL, 1, 0);
  Create(Control::Button1, panel, L"BUTTON", L"SET", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, At(151, 74, 34, 23),
         fonts_->verdana);
  const SIZE balance = TextSize(fonts_->verdana, L"white balance:");
  Create(Control::Label2, panel, L"STATIC", L"white balance:", SS_RIGHT | SS_NOPREFIX,
         At(197, 80, balance.cx, balance.cy), fonts_->verdana);
  HWND whiteBalance =
      Create(Control::cbWhiteBalance, panel, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
             At(285, 76, 74, 200), fonts_->verdana);
  for (const wchar_t* item : {L"AUTO", L"SUNNY", L"CLOUDY", L"OFFICE", L"HOME"})
    SendMessageW(whiteBalance, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  SendMessageW(whiteBalance, CB_SETCURSEL, 0, 0);
  Create(Control::Button2, panel, L"BUTTON", L"SET", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, At(359, 75, 34, 23),
         fonts_->verdana);
  // SpeedButton1 is a smaller picture button that shows the restart glyph.
  PictureButton(Control::SpeedButton1, At(411, 74, 24, 23), L" RESET - ESP32 ", "glyph_restart");
  Create(Control::Button4, panel, L"BUTTON", L"defaults", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, At(448, 78, 59, 19),
         fonts_->verdana);

  // The closed drop-down boxes take their designed height through their field's height.
  for (auto [c, height] : {std::pair{Control::ComboBox1, 21}, std::pair{Control::cbResolution, 21},
                           std::pair{Control::cbWhiteBalance, 21}}) {
    HWND box = Window(c);
    // A closed box's height follows the height of its selection field, index -1, and each pass
    // shifts the field by the difference. A box 23 high with a field of 15 gets 13 and then
    // measures 21; three passes bound the loop when the box never reaches the height.
    for (int attempt = 0; attempt < 3; ++attempt) {
      RECT r;
      GetWindowRect(box, &r);
      if (r.bottom - r.top == height) break;
      const LRESULT field = SendMessageW(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
      SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field + height - (r.bottom - r.top));
    }
  }

  // The picture options.
  HWND options = Create(Control::GroupBox1, panel, L"BUTTON", L" Picture options ", BS_GROUPBOX | WS_CLIPCHILDREN,
                        At(514, 5, 206, 93), fonts_->verdana, WS_EX_CONTROLPARENT);
  // The trackbar, the radios and SET inside the options group reach the main window through this
  // subclass.
  PassNotificationsOn(options);
  HWND bar = Create(Control::tBar, options, TRACKBAR_CLASSW, L"",
                    TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM | TBS_FIXEDLENGTH | WS_TABSTOP | WS_GROUP, At(5, 19, 100, 26),
                    fonts_->verdana);
  // A thumb 18 pixels long, which TBS_FIXEDLENGTH allows.
  SendMessageW(bar, TBM_SETTHUMBLENGTH, 18, 0);
  // The range and position come from min_, max_ and position_, -2 to 2 at 0, so WM_HSCROLL
  // compares against the value the bar shows; lbValue starts at 0 to match.
  SendMessageW(bar, TBM_SETRANGEMIN, FALSE, min_);
  SendMessageW(bar, TBM_SETRANGEMAX, FALSE, max_);
  // Page Up and Page Down move the thumb two steps.
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 2);
  SendMessageW(bar, TBM_SETPOS, TRUE, position_);
  Create(Control::lbValue, options, L"STATIC", L"0", SS_CENTER | SS_NOPREFIX, At(13, 59, 45, 18), fonts_->value);
  const std::tuple<Control, int, const wchar_t*> radios[] = {{Control::rbSaturation, 10, L"Saturation"},
                                                             {Control::rbContrast, 25, L"Contrast"},
                                                             {Control::rbBrightness, 41, L"Brightness"},
                                                             {Control::rbSharpness, 57, L"Sharpness"},
                                                             {Control::rbJpegQuality, 73, L"JPG Quality"}};
  for (auto [c, y, text] : radios) {
    // The group starts with the first; Windows gives the tab stop to the checked one.
    Create(c, options, L"BUTTON", text, BS_AUTORADIOBUTTON | (c == Control::rbSaturation ? WS_GROUP : 0),
           At(116, y, 84, 17), fonts_->verdana);
  }
  // rbSaturation starts checked, as checkedRadio_ does, so a click on it fires nothing in
  // OnCommand.
  SendMessageW(Window(Control::rbSaturation), BM_SETCHECK, BST_CHECKED, 0);
  // WS_GROUP on this button closes the radios' group.
  Create(Control::btnPictureOptionsSET, options, L"BUTTON", L"SET", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
         At(63, 56, 34, 24), fonts_->verdana);

  // A grey line under the control panel; its ID of 0 belongs to no control, and it is not in
  // windows_.
  panel1_ = CreateColorPanel(window_, At(0, 103, kClientWidth, 1), 0x808080, PanelBorder::None, 0);
}

void Win32MainWindow::BuildCamList() {
  // Relayout replaces the 400-pixel height; what counts here are the width, camListWidth_, and the
  // colour, kCamListColor.
  HWND panel = CreateColorPanel(window_, At(0, 104, camListWidth_, 400), 0xBFBFBF, PanelBorder::Inner,
                                IdOf(Control::pnlCamList));
  windows_[static_cast<std::size_t>(Control::pnlCamList)] = panel;
  Create(Control::Button3, panel, L"BUTTON", L"Refresh Cam List", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP,
         At(6, 5, 132, 23), fonts_->verdana);
  // Report view without column headers and with at most one selection; the selection stays visible
  // when the list loses focus.
  HWND list = Create(Control::LV1, panel, WC_LISTVIEWW, L"Cameras",
                     LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_GROUP,
                     At(6, 34, 132, 191), fonts_->verdana, WS_EX_CLIENTEDGE);
  // A mask of 0 applies the given extended styles as the whole set: grid lines, full-row selection
  // and double buffering.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  // Images are 16 by 16 in 32-bit colour, with room for three and no growth.
  marks_ = ImageList_Create(16, 16, ILC_COLOR32, 3, 0);
  for (const char* mark : {"mark_idle", "mark_live", "mark_lost"}) {
    try {
      // Decoded with straight alpha for the 32-bit image list rather than for Bitmap::Draw.
      Bitmap picture(DesignPictureBytes(mark), Bitmap::Alpha::Straight);
      ImageList_Add(marks_, picture.Handle(), nullptr);
    } catch (const std::runtime_error&) {
      ImageList_AddMasked(marks_, nullptr, 0);  // keeps the indexes of the other marks
    }
  }
  // The marks show as small icons in the first column of each row.
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(marks_));
  // A mark column of 25, an address column of 107, and a third column of zero width.
  const std::pair<int, const wchar_t*> columns[] = {{kMarkColumn, L""}, {132 - kMarkColumn, L"IP"}, {0, L""}};
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = columns[i].first;
    column.pszText = const_cast<wchar_t*>(columns[i].second);
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  // The vertical grey line to the right of the camera list.
  panel2_ = CreateColorPanel(window_, At(camListWidth_, 104, 1, 400), 0x808080, PanelBorder::None, 0);
}

void Win32MainWindow::BuildStatusAndLog() {
  // Built before Relayout, which places the bar and calls its Resized.
  statusBar_ = std::make_unique<StatusBar>(window_, IdOf(Control::StatusBar1), fonts_->tahoma);
  windows_[static_cast<std::size_t>(Control::StatusBar1)] = statusBar_->Handle();
  statusBar_->SetPanelText(0, "Disconnected");
  statusBar_->SetPanelText(1, "Res: 640x480");
  statusBar_->SetPanelText(2, "Frame: 0 KB");
  // Clicks on the bar's panels reach OnPanelClick through Guard, so an exception from the handler
  // goes to OnException.
  statusBar_->OnPanelClick = [this](int index) {
    if (OnPanelClick) Guard([&] { OnPanelClick(index); });
  };

  // The error log: written, never shown.
  const wchar_t* editClass = MSFTEDIT_CLASS;
  // RichEdit from msftedit.dll when that library loads, else riched20.dll with its own class name.
  if (!LoadLibraryW(L"msftedit.dll")) {
    LoadLibraryW(L"riched20.dll");
    editClass = RICHEDIT_CLASSW;
  }
  // Without WS_VISIBLE the log stays hidden, though Relayout still keeps it anchored.
  HWND memo = CreateWindowExW(0, editClass, L"",
                              WS_CHILD | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL |
                                  WS_VSCROLL | ES_DISABLENOSCROLL,
                              0, 0, 124, 62, window_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(Control::Memo1))), instance_, nullptr);
  if (!memo) throw std::runtime_error("The error log cannot be created");
  windows_[static_cast<std::size_t>(Control::Memo1)] = memo;
  SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->log), FALSE);
  // The log shows a black background, with white text for all its content.
  SendMessageW(memo, EM_SETBKGNDCOLOR, 0, RGB(0, 0, 0));
  SendMessageW(memo, EM_SETTARGETDEVICE, 0, 1);  // no word wrap: a line is a line
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.crTextColor = RGB(255, 255, 255);
  SendMessageW(memo, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

}  // namespace pavorik
