// The main window: its designed elements, the docking of its regions, and the view
// operations with the effects the logic relies on.
#include "window_fixture.h"
// the Windows headers first
#include <richedit.h>

#include <algorithm>
#include <stdexcept>

namespace pavorik::testing {
namespace {

using MainWindowTest = WindowTest;

// Each entry gives a designed control's parent, its rectangle within that parent as left, top,
// width and height, its text and its hint. An empty hint means none.
TEST_F(MainWindowTest, ElementsSitWhereTheyWereDesigned) {
  const struct {
    Control c;
    Control parent;
    RECT place;
    const char* text;
    const char* hint;
  } table[] = {
      {Control::grbxUDPsrv, Control::pnlControlPanel, Rect(7, 10, 246, 56), "                UDP SERWER ", ""},
      {Control::pnlLED, Control::grbxUDPsrv, Rect(13, 2, 17, 9), "", ""},
      {Control::pnlCamAttach, Control::grbxUDPsrv, Rect(32, 2, 17, 9), "", ""},
      {Control::ComboBox1, Control::grbxUDPsrv, Rect(6, 28, 121, 21), "0.0.0.0", ""},
      {Control::edLocalRxPort, Control::grbxUDPsrv, Rect(133, 28, 45, 19), "3344", ""},
      {Control::btnSrvStart, Control::grbxUDPsrv, Rect(184, 24, 56, 25), "START", ""},
      {Control::btnFlash, Control::pnlControlPanel, Rect(258, 15, 49, 49), "", " FLASH LIGHT - ON / OFF "},
      {Control::btnSnapshot, Control::pnlControlPanel, Rect(308, 15, 49, 49), "", ""},
      {Control::btnGrayscale, Control::pnlControlPanel, Rect(358, 15, 49, 49), "", " Black & White / RGB - TOGGLE "},
      {Control::btnColorBars, Control::pnlControlPanel, Rect(408, 15, 49, 49), "", " Color Bars - ON / OFF "},
      {Control::btnFlipHorizontal, Control::pnlControlPanel, Rect(461, 15, 49, 49), "", " Flip horizontal - Mirror "},
      {Control::SpeedButton1, Control::pnlControlPanel, Rect(411, 74, 24, 23), "", " RESET - ESP32 "},
      {Control::cbResolution, Control::pnlControlPanel, Rect(35, 75, 116, 21), " 640x480 VGA", ""},
      {Control::Button1, Control::pnlControlPanel, Rect(151, 74, 34, 23), "SET", ""},
      {Control::cbWhiteBalance, Control::pnlControlPanel, Rect(285, 76, 74, 21), "AUTO", ""},
      {Control::Button2, Control::pnlControlPanel, Rect(359, 75, 34, 23), "SET", ""},
      {Control::Button4, Control::pnlControlPanel, Rect(448, 78, 59, 19), "defaults", ""},
      {Control::GroupBox1, Control::pnlControlPanel, Rect(514, 5, 206, 93), " Picture options ", ""},
      {Control::tBar, Control::GroupBox1, Rect(5, 19, 100, 26), "", ""},
      {Control::lbValue, Control::GroupBox1, Rect(13, 59, 45, 18), "0", ""},
      {Control::rbSaturation, Control::GroupBox1, Rect(116, 10, 84, 17), "Saturation", ""},
      {Control::rbContrast, Control::GroupBox1, Rect(116, 25, 84, 17), "Contrast", ""},
      {Control::rbBrightness, Control::GroupBox1, Rect(116, 41, 84, 17), "Brightness", ""},
      {Control::rbSharpness, Control::GroupBox1, Rect(116, 57, 84, 17), "Sharpness", ""},
      {Control::rbJpegQuality, Control::GroupBox1, Rect(116, 73, 84, 17), "JPG Quality", ""},
      {Control::btnPictureOptionsSET, Control::GroupBox1, Rect(63, 56, 34, 24), "SET", ""},
      {Control::Button3, Control::pnlCamList, Rect(6, 5, 132, 23), "Refresh Cam List", ""},
      {Control::LV1, Control::pnlCamList, Rect(6, 34, 132, 191), "", ""},
  };
  for (const auto& row : table) {
    // Failures are tagged with the control's enum value, so a broken row in the table can be
    // found.
    SCOPED_TRACE(static_cast<int>(row.c));
    HWND window = w.Window(row.c);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), w.Window(row.parent));
    EXPECT_EQ(PlaceOf(window), row.place);
    // LV1's text is not compared, so its blank table entry is never checked.
    if (row.c != Control::LV1) {
      EXPECT_EQ(w.Text(row.c), row.text);
    }
    EXPECT_EQ(w.Hint(row.c), row.hint);
  }
  // Labels are placed at their designed corner and sized to their text.
  for (auto [c, x, y, text] :
       {std::tuple{Control::Label5, 6, 13, "Local IP:"}, std::tuple{Control::Label6, 133, 13, "RX Port"},
        std::tuple{Control::Label1, 7, 79, "res: "}, std::tuple{Control::Label2, 197, 80, "white balance:"}}) {
    // Only the top-left corner is fixed for labels, because their size follows the text and the
    // machine's font.
    const RECT r = PlaceOf(w.Window(c));
    EXPECT_EQ(std::pair(r.left, r.top), std::pair(static_cast<LONG>(x), static_cast<LONG>(y))) << text;
    EXPECT_EQ(w.Text(c), text);
  }
  // Painted on pnlBackground.
  PictureArea& area = w.PictureArea1();
  // These elements are painted rather than separate windows, so their boxes come from the picture
  // area. Both headers share one rectangle, and at start only the first is visible.
  EXPECT_EQ(area.Place(Control::imgCam), Rect(0, 0, 640, 480));
  EXPECT_EQ(area.Place(Control::imgHeader1), Rect(15, 398, 365, 62));
  EXPECT_EQ(area.Place(Control::imgHeader2), Rect(15, 398, 365, 62));
  // The countdown's designed box, wider only where this machine's font needs more room.
  const RECT countdown = area.Place(Control::lbRebootTimeout);
  // Left, top and height must match the design exactly, while the width only has a lower bound.
  EXPECT_EQ(std::tuple(countdown.left, countdown.top, countdown.bottom - countdown.top), std::tuple(361, 245, 35));
  EXPECT_GE(countdown.right - countdown.left, 105);
  EXPECT_EQ(w.Text(Control::lbRebootTimeout), "19 sec");

  wchar_t caption[32] = L"";
  GetWindowTextW(w.Handle(), caption, 32);
  // The caption keeps its trailing space.
  EXPECT_STREQ(caption, L"Pavorik ");
  RECT client;
  GetClientRect(w.Handle(), &client);
  // The 1082 x 669 client area is the base for the docking arithmetic in the next test.
  EXPECT_EQ(client, Rect(0, 0, 1082, 669));
  EXPECT_TRUE(w.Checked(Control::rbSaturation));
  EXPECT_EQ(w.ItemIndex(Control::cbResolution), 1);
  EXPECT_EQ(w.ItemIndex(Control::cbWhiteBalance), 0);
  // The track bar starts with the range -2 to 2 and position 0.
  EXPECT_EQ(std::tuple(w.Min(), w.Max(), w.Position()), std::tuple(-2, 2, 0));
  EXPECT_TRUE(w.IsDefault(Control::btnSrvStart));
  EXPECT_EQ(w.Color(Control::pnlLED), clBlue);
  EXPECT_EQ(w.Color(Control::pnlCamAttach), clGreen);
  EXPECT_EQ(w.Color(Control::pnlControlPanel), 0xF2F2F2u);
  EXPECT_EQ(w.Color(Control::pnlCamList), 0xBFBFBFu);
  for (Control hidden : {Control::lbRebootTimeout, Control::imgHeader2, Control::Memo1})
    EXPECT_FALSE(w.Visible(hidden)) << static_cast<int>(hidden);
  EXPECT_TRUE(w.Visible(Control::imgHeader1));
  // Nothing has called Show yet, so the window itself is not visible.
  EXPECT_FALSE(IsWindowVisible(w.Handle()));  // created hidden
}

TEST_F(MainWindowTest, RegionsDockAndReflowAndTheWindowKeepsItsMinimumSize) {
  HWND list = w.Window(Control::pnlCamList);
  HWND area = w.Window(Control::ScrollBox1);
  HWND bar = w.Window(Control::StatusBar1);
  // The control panel takes the top 103 pixels and the status bar the bottom 25. The list sits at
  // y = 103 + 1 = 104 and is 144 wide, and the picture area starts at x = 144 + 1 = 145 and fills
  // the rest, so each gap is one pixel.
  EXPECT_EQ(PlaceOf(w.Window(Control::pnlControlPanel)), Rect(0, 0, 1082, 103));
  EXPECT_EQ(PlaceOf(bar), Rect(0, 669 - 25, 1082, 25));
  EXPECT_EQ(PlaceOf(list), Rect(0, 104, 144, 669 - 25 - 104));
  EXPECT_EQ(PlaceOf(area), Rect(145, 104, 1082 - 145, 669 - 25 - 104));
  // With the list collapsed to 0 and the panel at 70, the area moves to x = 1 and y = 71. Its
  // width becomes 1081, and its height becomes 669 - 25 - 71 = 573.
  w.SetWidth(Control::pnlCamList, 0);
  w.SetHeight(Control::pnlControlPanel, 70);
  EXPECT_EQ(w.Width(Control::pnlCamList), 0);
  EXPECT_EQ(PlaceOf(area), Rect(1, 71, 1081, 669 - 25 - 71));
  // The memo is anchored to the bottom-right corner: 1082 - 132 = 950 and 669 - 93 = 576, the same
  // offsets used after the resize below.
  EXPECT_EQ(PlaceOf(w.Window(Control::Memo1)), Rect(950, 576, 124, 62));

  int resizes = 0;
  w.OnFormResize = [&] { ++resizes; };
  // Each of the two size setters raises OnFormResize once, which gives the count of 2.
  w.SetWidth(1000);
  w.SetHeight(800);
  RECT client;
  GetClientRect(w.Handle(), &client);
  EXPECT_EQ(PlaceOf(area), Rect(1, 71, client.right - 1, client.bottom - 25 - 71));
  // The error log keeps its distance to the bottom-right corner.
  EXPECT_EQ(PlaceOf(w.Window(Control::Memo1)), Rect(client.right - 132, client.bottom - 93, 124, 62));
  EXPECT_EQ(resizes, 2);
  EXPECT_EQ(std::pair(w.Width(), w.Height()), std::pair(1000, 800));
  // Requests below the minimum are raised to 745 x 660.
  w.SetWidth(300);
  w.SetHeight(200);
  EXPECT_EQ(std::pair(w.Width(), w.Height()), std::pair(745, 660));
  w.SetLeft(40);
  w.SetTop(30);
  EXPECT_EQ(std::pair(w.Left(), w.Top()), std::pair(40, 30));
}

TEST_F(MainWindowTest, ShowRaisesOnShowFirstAndAppliesTheStateSetBefore) {
  bool visibleAtShow = true;
  // The handler records visibility while it runs, which proves OnShow comes before the window
  // appears.
  w.OnShow = [&](TObject*) { visibleAtShow = IsWindowVisible(w.Handle()); };
  // The maximized state is set while the window is hidden and is applied only when Show runs.
  w.SetWindowState(TWindowState::wsMaximized);
  EXPECT_EQ(w.WindowState(), TWindowState::wsMaximized);
  w.Show();
  EXPECT_FALSE(visibleAtShow);
  EXPECT_TRUE(IsZoomed(w.Handle()));
  w.SetWindowState(TWindowState::wsNormal);
  EXPECT_EQ(w.WindowState(), TWindowState::wsNormal);
  // The list's resize event came with the show.
  EXPECT_NE(std::find(events.begin(), events.end(), std::pair(Control::LV1, ViewEvent::Resize)), events.end());
}

TEST_F(MainWindowTest, ClosingAsksFirstAndEndsTheLoopOnlyWhenAllowed) {
  ShowAndPaint();
  // Maximizes through Win32 directly, bypassing SetWindowState. WindowState must still report it
  // after close.
  ShowWindow(w.Handle(), SW_MAXIMIZE);  // as the caption's button does
  int queries = 0, closes = 0;
  bool allow = false;
  w.OnCloseQuery = [&](TObject*, bool& canClose) {
    ++queries;
    canClose = allow;
  };
  w.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
  // With closing refused, OnCloseQuery runs once, OnClose does not run, and the window stays
  // visible.
  SendMessageW(w.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(std::pair(queries, closes), std::pair(1, 0));
  EXPECT_TRUE(IsWindowVisible(w.Handle()));
  allow = true;
  // Once closing is allowed, OnClose runs and the window hides.
  SendMessageW(w.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(std::pair(queries, closes), std::pair(2, 1));
  EXPECT_FALSE(IsWindowVisible(w.Handle()));
  EXPECT_EQ(w.WindowState(), TWindowState::wsMaximized);  // what the form state store saves
  MSG msg;
  // The allowed close posts WM_QUIT to this thread's queue, which ends the message loop. PM_REMOVE
  // takes it off the queue.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  bool destroyed = false;
  // The handler records whether the handle is still a window, showing that OnDestroy runs before
  // the handle is gone.
  w.OnDestroy = [&](TObject*) { destroyed = IsWindow(w.Handle()); };
  w.FireDestroy();
  EXPECT_TRUE(destroyed);
}

TEST_F(MainWindowTest, TrackBarFollowsTheTrackBarRules) {
  int changes = 0;
  w.OnTrackBarChange = [&] { ++changes; };
  HWND bar = w.Window(Control::tBar);
  const auto shown = [&] {
    return std::tuple(static_cast<int>(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0)),
                      static_cast<int>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0)),
                      static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0)));
  };
  // Min 5 is above Max 2, so Max rises to 5 and Position moves from 0 to 5, raising one change.
  w.SetMin(5);  // above Max: Max rises, Position is clamped up
  EXPECT_EQ(std::tuple(w.Min(), w.Max(), w.Position(), changes), std::tuple(5, 5, 5, 1));
  w.SetMin(-2);
  // SetMin(-2) leaves Position 5 inside the range and raises nothing. SetMax(-4) then drags Min
  // and Position down to -4, raising the second change.
  w.SetMax(-4);  // below Min: Min falls, Position is clamped down
  EXPECT_EQ(std::tuple(w.Min(), w.Max(), w.Position(), changes), std::tuple(-4, -4, -4, 2));
  w.SetMax(20);
  // 30 is clamped to Max 20, giving the third change.
  w.SetPosition(30);
  EXPECT_EQ(std::tuple(w.Position(), changes), std::tuple(20, 3));
  w.SetPosition(20);  // no change, no event
  // Position 20 is still inside 12..20, so raising Min raises nothing.
  w.SetMin(12);
  EXPECT_EQ(std::tuple(w.Position(), changes), std::tuple(20, 3));
  EXPECT_EQ(shown(), std::tuple(12, 20, 20));
  // The user's move is a change too.
  SendMessageW(bar, TBM_SETPOS, TRUE, 15);
  SendMessageW(GetParent(bar), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 15), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(std::tuple(w.Position(), changes), std::tuple(15, 4));
}

TEST_F(MainWindowTest, CaptionsVisibilityEnabledAndComboBoxesWithoutChangeEvents) {
  w.SetCaption(Control::btnSrvStart, "STOP");
  w.SetCaption(Control::lbValue, "-2");
  w.SetCaption(Control::lbRebootTimeout, "7 sec");
  EXPECT_EQ(w.Text(Control::btnSrvStart), "STOP");
  EXPECT_EQ(w.Text(Control::lbValue), "-2");
  EXPECT_EQ(w.Text(Control::lbRebootTimeout), "7 sec");
  w.SetVisible(Control::btnFlash, false);
  w.SetVisible(Control::imgHeader2, true);
  EXPECT_FALSE(w.Visible(Control::btnFlash));
  EXPECT_TRUE(w.Visible(Control::imgHeader2));
  w.SetEnabled(Control::edLocalRxPort, false);
  EXPECT_FALSE(IsWindowEnabled(w.Window(Control::edLocalRxPort)));
  w.SetColor(Control::pnlLED, clAqua);
  EXPECT_EQ(w.Color(Control::pnlLED), clAqua);

  w.SetItems(Control::ComboBox1, {});
  // With an empty list, index 0 selects nothing and the edit text keeps its design value.
  w.SetItemIndex(Control::ComboBox1, 0);  // no address at all: the text stays
  EXPECT_EQ(w.Text(Control::ComboBox1), "0.0.0.0");
  // Filling the list leaves the text alone until an index is chosen.
  w.SetItems(Control::ComboBox1, {"192.0.2.5", "198.51.100.7"});
  EXPECT_EQ(w.Text(Control::ComboBox1), "0.0.0.0");
  w.SetItemIndex(Control::ComboBox1, 1);
  EXPECT_EQ(w.Text(Control::ComboBox1), "198.51.100.7");
  w.SetItemIndex(Control::cbResolution, 4);
  EXPECT_EQ(w.ItemIndex(Control::cbResolution), 4);
  EXPECT_EQ(w.Text(Control::cbResolution), "1280x720 HD");
  w.SetTag(Control::btnFlash, 1);
  EXPECT_EQ(w.Tag(Control::btnFlash), 1);
  EXPECT_EQ(w.Tag(Control::btnGrayscale), 0);
  // None of these program-side setters raise a view event.
  EXPECT_TRUE(events.empty());  // the program's changes raise nothing
}

TEST_F(MainWindowTest, AnExceptionInAHandlerGoesToOnException) {
  std::vector<std::string> caught;
  // Each handler below throws. Every exception must reach OnException, and the window must keep
  // running.
  w.OnException = [&](const std::exception& e) { caught.push_back(e.what()); };
  w.OnControlEvent = [](Control, ViewEvent) { throw std::runtime_error("click"); };
  w.OnTrackBarChange = [] { throw std::runtime_error("track"); };
  w.OnPanelClick = [](int) { throw std::runtime_error("panel"); };
  w.OnListRowColor = [](int) -> TColor { throw std::runtime_error("row"); };
  w.OnFormResize = [] { throw std::logic_error("resize"); };
  // The window is shown first so that painting the inserted row calls OnListRowColor.
  ShowAndPaint();
  SendMessageW(w.Window(Control::Button1), BM_CLICK, 0, 0);
  w.SetPosition(1);
  w.StatusBar1().Clicked(3);
  w.ListInsert(0, "127.0.0.10", kMarkIdle);
  // Forces the list to paint now, so the row-colour callback runs and throws within the test.
  UpdateWindow(w.Window(Control::LV1));
  // Resizing raises OnFormResize, whose logic_error shows that exception types other than
  // runtime_error are routed too.
  w.SetWidth(900);
  for (const char* what : {"click", "track", "panel", "row", "resize"})
    EXPECT_NE(std::find(caught.begin(), caught.end(), what), caught.end()) << what;
  EXPECT_TRUE(IsWindow(w.Handle()));
}

TEST_F(MainWindowTest, GlyphsLoadFromBitmapsWithTheCornerColourTransparent) {
  // A 2 x 2 24-bit bitmap, rows bottom-up: bottom-left magenta (transparent), the rest blue.
  const std::uint8_t bmp[] = {'B',  'M', 70,   0,    0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                     // file header
                              40,   0,   0,    0,    2, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
                              16,   0,   0,    0,    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0,  //
                              0xFF, 0,   0xFF, 0xFF, 0, 0, 0, 0,                                        // bottom row
                              0xFF, 0,   0,    0xFF, 0, 0, 0, 0};                                       // top row
  w.LoadGlyph(Control::btnColorBars, bmp);
  const Bitmap& glyph = w.Glyph(Control::btnColorBars);
  ASSERT_EQ(std::pair(glyph.Width(), glyph.Height()), std::pair(2, 2));
  // The corner pixel's top byte must be zero, while an opaque blue pixel reads 0xFF0000FF with its
  // top byte full.
  EXPECT_EQ(glyph.Pixel(0, 1) >> 24, 0u);
  EXPECT_EQ(glyph.Pixel(1, 0), 0xFF0000FFu);
  const std::uint8_t junk[] = {1, 2, 3};
  // Bytes that are not a bitmap throw runtime_error.
  EXPECT_THROW(w.LoadGlyph(Control::btnColorBars, junk), std::runtime_error);
  // The start glyphs of the design.
  for (Control c : {Control::btnSnapshot, Control::btnColorBars, Control::btnFlipHorizontal, Control::SpeedButton1})
    EXPECT_FALSE(w.Glyph(c).Empty()) << static_cast<int>(c);
}

TEST_F(MainWindowTest, ErrorLogIsWrittenButNeverShown) {
  ShowAndPaint();
  for (const char* line : {"10:00:00 ERROR ! one\r\n", "10:00:01 ERROR ! dwa \xc5\x82\r\n"}) {
    // For each line, the caret moves to the end and the bold and colour settings go on the empty
    // selection, so the inserted text takes them.
    w.MemoCaretToEnd();
    w.MemoSetSelStyle(true);
    w.MemoSetSelColor(clRed);
    w.MemoSelText(line);
  }
  w.MemoCaretToEnd();
  w.MemoSetSelStyle(false);
  w.MemoSetSelColor(clLime);
  w.MemoSelText(": Serwer UDP uruchomiono pomy\xc5\x9blnie \r\n");
  // Three lines are reported, so the trailing line break does not count as a fourth.
  EXPECT_EQ(w.MemoLineCount(), 3);
  EXPECT_EQ(w.Text(Control::Memo1),
            "10:00:00 ERROR ! one\r\n10:00:01 ERROR ! dwa \xc5\x82\r\n: Serwer UDP uruchomiono pomy\xc5\x9blnie \r\n");
  // HideSelection is switched off only while scrolling the caret to the last line, then restored.
  w.MemoSetHideSelection(false);
  w.MemoCaretToLine(w.MemoLineCount());
  w.MemoScrollCaret();
  w.MemoSetHideSelection(true);
  EXPECT_TRUE(w.MemoHideSelection());
  // Each line keeps its style and colour.
  HWND memo = w.Window(Control::Memo1);
  // Selects one character and reads back its bold flag and colour.
  const auto format = [&](LONG at) {
    CHARRANGE range{at, at + 1};
    SendMessageW(memo, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    SendMessageW(memo, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    return std::pair((f.dwEffects & CFE_BOLD) != 0, f.crTextColor);
  };
  // clRed reads back as RGB(255, 0, 0), and clLime on the third line as RGB(0, 255, 0).
  EXPECT_EQ(format(0), std::pair(true, RGB(255, 0, 0)));
  // EM_LINEINDEX gives the offset of the third line's first character.
  const auto third = static_cast<LONG>(SendMessageW(memo, EM_LINEINDEX, 2, 0));
  EXPECT_EQ(format(third), std::pair(false, RGB(0, 255, 0)));
  // Writing to the log never made it visible.
  EXPECT_FALSE(w.Visible(Control::Memo1));
  EXPECT_FALSE(IsWindowVisible(memo));
}

TEST_F(MainWindowTest, HourGlassCoversTheWholeWindow) {
  ShowAndPaint();
  w.SetScreenCursor(TCursor::crHourGlass);
  EXPECT_TRUE(w.HourGlass());
  // Whatever control is under the mouse asks its parents, and the window answers.
  SendMessageW(w.Window(Control::Button1), WM_SETCURSOR, reinterpret_cast<WPARAM>(w.Window(Control::Button1)),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  // Setting crDefault ends the hourglass.
  w.SetScreenCursor(TCursor::crDefault);
  EXPECT_FALSE(w.HourGlass());
}

}  // namespace
}  // namespace pavorik::testing
