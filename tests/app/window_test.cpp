// The main window: its designed elements, the stopped state it opens in, and the view
// operations with the effects the logic relies on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <thread>

#include "demo/demo_cameras.h"
#include "app/main_window.h"
#include "app/program.h"
#include "qt_test_app.h"
#include "window_checks.h"

namespace pavorik {
namespace {

using testing::TestApp;
using testing::WaitFor;

ProgramConfig LoopbackConfig(std::shared_ptr<RecordingApplication> app) {
  ProgramConfig config;
  config.adapters = std::make_shared<FixedAdapterSource>(DemoAdapters());
  config.application = std::move(app);
  return config;
}

// The table below compares this with an empty string for buttons that carry no tooltip.
std::string Hint(const QWidget* w) { return w->toolTip().toStdString(); }

// The desktop ties the window to the launcher entry of the same name.
TEST(Application, NamedAsItsLauncherEntry) {
  // Every test calls this first, before any widget or Qt global is touched.
  TestApp();
  // PAVORIK_APP_ID is a macro, so the expected name is fixed when the tests are built.
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), PAVORIK_APP_ID);
}

TEST(MainWindow, ElementsSitWhereTheyWereDesigned) {
  TestApp();
  MainWindow w;
  // Each row gives a control, the object name of its parent, its geometry relative to that parent,
  // its text and its tooltip. Captions keep their leading and trailing spaces and are compared
  // exactly.
  const struct {
    Control c;
    const char* parent;
    QRect geometry;
    const char* text;
    const char* hint;
  } table[] = {
      {Control::grbxUDPsrv, "pnlControlPanel", {7, 10, 246, 56}, "                UDP SERWER ", ""},
      {Control::pnlLED, "grbxUDPsrv", {13, 2, 17, 9}, "", ""},
      {Control::pnlCamAttach, "grbxUDPsrv", {32, 2, 17, 9}, "", ""},
      {Control::ComboBox1, "grbxUDPsrv", {6, 28, 121, 21}, "0.0.0.0", ""},
      {Control::edLocalRxPort, "grbxUDPsrv", {133, 28, 45, 19}, "3344", ""},
      {Control::btnSrvStart, "grbxUDPsrv", {184, 24, 56, 25}, "START", ""},
      {Control::btnFlash, "pnlControlPanel", {258, 15, 49, 49}, "", " FLASH LIGHT - ON / OFF "},
      {Control::btnSnapshot, "pnlControlPanel", {308, 15, 49, 49}, "", ""},
      {Control::btnGrayscale, "pnlControlPanel", {358, 15, 49, 49}, "", " Black & White / RGB - TOGGLE "},
      {Control::btnColorBars, "pnlControlPanel", {408, 15, 49, 49}, "", " Color Bars - ON / OFF "},
      {Control::btnFlipHorizontal, "pnlControlPanel", {461, 15, 49, 49}, "", " Flip horizontal - Mirror "},
      {Control::SpeedButton1, "pnlControlPanel", {411, 74, 24, 23}, "", " RESET - ESP32 "},
      {Control::cbResolution, "pnlControlPanel", {35, 75, 116, 21}, " 640x480 VGA", ""},
      {Control::Button1, "pnlControlPanel", {151, 74, 34, 23}, "SET", ""},
      {Control::cbWhiteBalance, "pnlControlPanel", {285, 76, 74, 21}, "AUTO", ""},
      {Control::Button2, "pnlControlPanel", {359, 75, 34, 23}, "SET", ""},
      {Control::Button4, "pnlControlPanel", {448, 78, 59, 19}, "defaults", ""},
      {Control::GroupBox1, "pnlControlPanel", {514, 5, 206, 93}, " Picture options ", ""},
      {Control::tBar, "GroupBox1", {5, 19, 100, 26}, "", ""},
      {Control::lbValue, "GroupBox1", {13, 59, 45, 18}, "0", ""},
      {Control::rbSaturation, "GroupBox1", {116, 10, 84, 17}, "Saturation", ""},
      {Control::btnPictureOptionsSET, "GroupBox1", {63, 56, 34, 24}, "SET", ""},
      {Control::Button3, "pnlCamList", {6, 5, 132, 23}, "Refresh Cam List", ""},
      {Control::LV1, "pnlCamList", {6, 34, 132, 191}, "", ""},
      {Control::imgCam, "pnlBackground", {0, 0, 640, 480}, "", ""},
      {Control::imgHeader1, "pnlBackground", {15, 398, 365, 62}, "", ""},
      {Control::imgHeader2, "pnlBackground", {15, 398, 365, 62}, "", ""},
  };
  // ASSERT_NE ends the test at the first missing widget, because the next lines dereference it.
  // SCOPED_TRACE adds the object name to any failure inside the loop.
  for (const auto& row : table) {
    const QWidget* widget = w.Widget(row.c);
    ASSERT_NE(widget, nullptr);
    SCOPED_TRACE(widget->objectName().toStdString());
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.parent);
    EXPECT_EQ(widget->geometry(), row.geometry);
    EXPECT_EQ(w.Text(row.c), row.text);
    EXPECT_EQ(Hint(widget), row.hint);
  }
  // These labels and radio buttons are found by object name rather than through Control. Reading
  // the "text" property works the same for QLabel and QAbstractButton.
  const char* texts[][2] = {{"Label5", "Local IP:"},      {"Label6", "RX Port"},
                            {"Label1", "res: "},          {"Label2", "white balance:"},
                            {"rbContrast", "Contrast"},   {"rbBrightness", "Brightness"},
                            {"rbSharpness", "Sharpness"}, {"rbJpegQuality", "JPG Quality"}};
  for (const auto& [name, text] : texts) {
    const auto* widget = w.findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name;
    EXPECT_EQ(widget->property("text").toString().toStdString(), text) << name;
  }
  // The trailing space in the title is part of the expected text.
  EXPECT_EQ(w.windowTitle().toStdString(), "Pavorik ");
  EXPECT_EQ(w.minimumSize(), QSize(745, 660));
  EXPECT_EQ(w.size(), QSize(1082, 669));
  EXPECT_TRUE(w.Checked(Control::rbSaturation));
  // The track bar opens with the range -2 to 2 and its position at 0.
  // TrackBarFollowsTheTrackBarRules starts from these values.
  EXPECT_EQ(w.Min(), -2);
  EXPECT_EQ(w.Max(), 2);
  EXPECT_EQ(w.Position(), 0);
  // Index 1 is the " 640x480 VGA" entry that the table above expects as the box's text, and it
  // matches the "Res: 640x480" status panel.
  EXPECT_EQ(w.ItemIndex(Control::cbResolution), 1);
  EXPECT_EQ(w.ItemIndex(Control::cbWhiteBalance), 0);
  EXPECT_EQ(w.Text(Control::lbRebootTimeout), "19 sec");
  EXPECT_FALSE(w.Visible(Control::lbRebootTimeout));
  EXPECT_FALSE(w.Visible(Control::Memo1));
  EXPECT_EQ(w.Color(Control::pnlLED), clBlue);
  EXPECT_EQ(w.Color(Control::pnlCamAttach), clGreen);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(w.StatusBar1().PanelText(i),
              (std::array<const char*, 3>{"Disconnected", "Res: 640x480", "Frame: 0 KB"}[i]));
  // The fourth panel starts empty; EveryActionIsReachedFromTheKeyboard shows that it answers keys
  // as the update panel.
  EXPECT_EQ(w.StatusBar1().PanelText(3), "");
  EXPECT_EQ(w.StatusBar1().PanelWidth(0), 180);
  EXPECT_EQ(w.StatusBar1().PanelWidth(1), 100);
  EXPECT_EQ(w.StatusBar1().PanelWidth(2), 150);
  EXPECT_EQ(w.StatusBar1().PanelWidth(3), 50);
  // The window sets a 100 ms tooltip delay on the application style, so this check touches global
  // state that every test shares.
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
}

// Worked layout at 1082 x 669: the control panel takes the top 103 pixels and the status bar the
// bottom 25. The list and the area start at y 104 with a one-pixel gap, so their height is 669 -
// 25 - 104 = 540. The list is 144 wide, so the area starts at x 145.
TEST(MainWindow, RegionsDockAndReflow) {
  TestApp();
  MainWindow w;
  const QWidget* list = w.Widget(Control::pnlCamList);
  const QWidget* area = w.Widget(Control::ScrollBox1);
  const QWidget* bar = w.Widget(Control::StatusBar1);
  EXPECT_EQ(w.Widget(Control::pnlControlPanel)->geometry(), QRect(0, 0, 1082, 103));
  EXPECT_EQ(bar->geometry(), QRect(0, 669 - 25, 1082, 25));
  EXPECT_EQ(list->geometry(), QRect(0, 104, 144, 669 - 25 - 104));
  EXPECT_EQ(area->geometry(), QRect(145, 104, 1082 - 145, 669 - 25 - 104));
  w.SetWidth(Control::pnlCamList, 0);
  w.SetHeight(Control::pnlControlPanel, 70);
  EXPECT_EQ(list->width(), 0);
  // With the list at width 0 and the panel at height 70, the area keeps the one-pixel gaps. It
  // starts at (1, 71) and is 1082 - 1 = 1081 wide.
  EXPECT_EQ(area->geometry(), QRect(1, 71, 1081, 669 - 25 - 71));
  w.show();
  w.resize(900, 700);
  // A shown window may apply a resize only later, so the test polls for up to 2000 ms instead of
  // checking at once.
  EXPECT_TRUE(WaitFor([&] { return area->width() == 899; }, 2000));
  EXPECT_EQ(area->geometry(), QRect(1, 71, 899, 700 - 25 - 71));
  // The error log keeps its distance to the bottom-right corner.
  EXPECT_EQ(w.Widget(Control::Memo1)->geometry(), QRect(900 - 132, 700 - 93, 124, 62));
  // Banners stay 20 pixels above the picture panel's bottom edge.
  w.SetHeight(Control::pnlBackground, 720);
  // Worked numbers: the banner is 62 high, so its top is 720 - 20 - 62 = 638.
  EXPECT_EQ(w.Widget(Control::imgHeader2)->geometry(), QRect(15, 720 - 82, 365, 62));
}

// Builds the whole program, not a bare window, so this checks what startup leaves behind. An empty
// message list means startup showed nothing to the user.
TEST(MainWindow, ProgramOpensInTheStoppedState) {
  TestApp();
  auto app = std::make_shared<RecordingApplication>();
  Program program(LoopbackConfig(app));
  MainWindow& w = program.Window();
  EXPECT_TRUE(app->messages.empty());
  ExpectStopped(w);
  EXPECT_EQ(w.Text(Control::ComboBox1), "127.0.0.1");
  EXPECT_FALSE(w.Glyph(Control::btnFlash).isNull());
  EXPECT_FALSE(w.Glyph(Control::btnGrayscale).isNull());
  program.Show();
  // Show does not make the window visible at once, so the test waits for it.
  EXPECT_TRUE(WaitFor([&] { return w.isVisible(); }, 2000));
  // The list's resize handler made the address column 25 pixels narrower than the list.
  EXPECT_EQ(w.LV1().columnWidth(1), w.LV1().width() - 25);
  // Finish runs before the Program goes out of scope; the other tests that build a Program do the
  // same.
  program.Finish();
}

// OnTrackBarChange fires only when Position really changes. Trace from -2..2 at 0: SetMin(5) gives
// 5..5 at 5 (one event). SetMin(-2) gives -2..5 and keeps 5 (no event). SetMax(-4) gives -4..-4 at
// -4 (two events). SetMax(20) leaves -4. SetPosition(30) clamps to 20 (three events). SetMin(12)
// keeps 20 inside 12..20, so no event.
TEST(MainWindow, TrackBarFollowsTheTrackBarRules) {
  TestApp();
  MainWindow w;
  int changes = 0;
  w.OnTrackBarChange = [&] { ++changes; };
  w.SetMin(5);  // above Max: Max rises, Position is clamped up
  EXPECT_EQ(w.Max(), 5);
  EXPECT_EQ(w.Position(), 5);
  EXPECT_EQ(changes, 1);
  w.SetMin(-2);
  w.SetMax(-4);  // below Min: Min falls, Position is clamped down
  EXPECT_EQ(w.Min(), -4);
  EXPECT_EQ(w.Position(), -4);
  EXPECT_EQ(changes, 2);
  w.SetMax(20);
  w.SetPosition(30);
  EXPECT_EQ(w.Position(), 20);
  EXPECT_EQ(changes, 3);
  w.SetPosition(20);  // no change, no event
  EXPECT_EQ(changes, 3);
  w.SetMin(12);
  EXPECT_EQ(w.Position(), 20);
  EXPECT_EQ(changes, 3);
}

// The 800 x 600 picture has four bytes per pixel. Byte 2 of each pixel is set to 0xFF, and the
// screen shows red, so the bytes are read in blue, green, red order. Equal data pointers show that
// the view draws straight from the picture's vector. The picture therefore has to stay alive while
// it is shown.
TEST(MainWindow, PictureIsShownFromItsOwnersBufferWithoutACopy) {
  TestApp();
  MainWindow w;
  Picture picture;
  picture.width = 800;
  picture.height = 600;
  picture.pixels.assign(800 * 600 * 4, 0);
  for (std::size_t i = 0; i < picture.pixels.size(); i += 4) picture.pixels[i + 2] = 0xFF;  // red
  w.SetPicture(picture);
  EXPECT_EQ(w.Width(Control::imgCam), 800);
  EXPECT_EQ(w.Height(Control::imgCam), 600);
  EXPECT_EQ(w.ImgCam().Image().constBits(), picture.pixels.data());
  const QImage shown = w.ImgCam().grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(Qt::red));
  // Clearing drops the image but leaves the widget at its last size, 800 x 600.
  w.ClearPicture();
  EXPECT_TRUE(w.ImgCam().Image().isNull());
  EXPECT_EQ(w.Width(Control::imgCam), 800);
}

TEST(MainWindow, CameraListRowsMarksInsertionAndRowColours) {
  TestApp();
  MainWindow w;
  w.show();
  // The view asks this callback for each row's colour, so the colour follows the row index, not
  // the row's contents.
  w.OnListRowColor = [](int row) { return row % 2 == 1 ? clOddRow : clWhite; };
  w.ListBeginUpdate();
  w.ListInsert(0, "127.0.0.11", kMarkIdle);
  w.ListInsert(1, "127.0.0.9", kMarkLost);
  w.ListEndUpdate();
  // Row 0 is selected before the insert at 0. The insert pushes that row to index 1, and the
  // selection goes with it.
  w.LV1().selectRow(0);
  w.ListInsert(0, "127.0.0.10", kMarkLive);
  EXPECT_EQ(w.ListCount(), 3);
  EXPECT_EQ(w.ListAddress(0), "127.0.0.10");
  EXPECT_EQ(w.ListImageIndex(0), kMarkLive);
  EXPECT_EQ(w.ListAddress(2), "127.0.0.9");
  EXPECT_EQ(w.ListImageIndex(2), kMarkLost);
  EXPECT_EQ(w.ListSelCount(), 1);
  EXPECT_EQ(w.ListSelected(), 1);  // the selection moved with its row
  w.LV1().clearSelection();
  // -1 means no row is selected.
  EXPECT_EQ(w.ListSelected(), -1);
  // Odd rows are drawn on the logic's colour in the address column.
  const QImage image = w.LV1().viewport()->grab().toImage();
  // Column 1 is the address column. The pixels are sampled 3 pixels inside its right edge, where
  // no text is drawn. The mask 0xFFFFFF drops the alpha byte before comparing.
  const QRect odd = w.LV1().visualRect(w.LV1().model()->index(1, 1));
  const QRect even = w.LV1().visualRect(w.LV1().model()->index(2, 1));
  EXPECT_EQ(image.pixel(odd.right() - 3, odd.center().y()) & 0xFFFFFF, clOddRow);
  EXPECT_EQ(image.pixel(even.right() - 3, even.center().y()) & 0xFFFFFF, clWhite);
  // A huge answer keeps its whole text but is laid out only as far as the column shows.
  const std::string huge(64 * 1024, '7');
  // A 64 KiB text is stored whole for ListAddress. The cell itself holds at most 81 characters, so
  // layout cost stays bounded.
  w.ListInsert(3, huge, kMarkIdle);
  EXPECT_EQ(w.ListAddress(3), huge);
  EXPECT_LE(w.LV1().item(3, 1)->text().size(), 81);
  w.ListClear();
  EXPECT_EQ(w.ListCount(), 0);
  // Asking for a row of an empty list returns an empty string rather than failing.
  EXPECT_EQ(w.ListAddress(0), "");
}

TEST(MainWindow, ComboBoxesAndTheirChangeEvents) {
  TestApp();
  MainWindow w;
  std::vector<std::pair<Control, ViewEvent>> events;
  w.OnControlEvent = [&](Control c, ViewEvent e) { events.emplace_back(c, e); };
  w.SetItems(Control::ComboBox1, {});
  w.SetItemIndex(Control::ComboBox1, 0);  // no address at all: the text stays
  EXPECT_EQ(w.Text(Control::ComboBox1), "0.0.0.0");
  // Replacing the items leaves the edit text alone until an index is set.
  w.SetItems(Control::ComboBox1, {"192.0.2.5", "198.51.100.7"});
  EXPECT_EQ(w.Text(Control::ComboBox1), "0.0.0.0");
  w.SetItemIndex(Control::ComboBox1, 0);
  EXPECT_EQ(w.Text(Control::ComboBox1), "192.0.2.5");
  // The program's selection raises nothing; the user's does.
  w.SetItemIndex(Control::cbResolution, 4);
  EXPECT_TRUE(events.empty());
  auto* combo = static_cast<QComboBox*>(w.Widget(Control::cbResolution));
  emit combo->activated(2);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, Control::cbResolution);
  EXPECT_EQ(events[0].second, ViewEvent::Change);
}

TEST(MainWindow, ClicksEnterAndTheRadioButtonsReachTheLogic) {
  TestApp();
  MainWindow w;
  w.show();
  std::vector<std::pair<Control, ViewEvent>> events;
  w.OnControlEvent = [&](Control c, ViewEvent e) { events.emplace_back(c, e); };
  static_cast<QAbstractButton*>(w.Widget(Control::btnFlash))->click();
  static_cast<QAbstractButton*>(w.Widget(Control::rbJpegQuality))->click();
  // A radio button that is already checked does not change on a click, so no second Click reaches
  // the logic.
  static_cast<QAbstractButton*>(w.Widget(Control::rbJpegQuality))->click();  // already checked: nothing
  EXPECT_TRUE(w.Checked(Control::rbJpegQuality));
  EXPECT_FALSE(w.Checked(Control::rbSaturation));
  // Enter presses the default button, from an edit box too.
  w.Widget(Control::edLocalRxPort)->setFocus();
  // Return in the port box and Enter in the address box's line edit both press the default button
  // btnSrvStart. After SetDefault(..., false), Return presses nothing, so exactly two btnSrvStart
  // clicks appear.
  QTest::keyClick(w.Widget(Control::edLocalRxPort), Qt::Key_Return);
  auto* address = static_cast<QComboBox*>(w.Widget(Control::ComboBox1));
  address->setFocus();
  QTest::keyClick(address->lineEdit(), Qt::Key_Enter);
  w.SetDefault(Control::btnSrvStart, false);
  QTest::keyClick(w.Widget(Control::edLocalRxPort), Qt::Key_Return);
  const std::vector<std::pair<Control, ViewEvent>> expected = {{Control::btnFlash, ViewEvent::Click},
                                                               {Control::rbJpegQuality, ViewEvent::Click},
                                                               {Control::btnSrvStart, ViewEvent::Click},
                                                               {Control::btnSrvStart, ViewEvent::Click}};
  EXPECT_EQ(events, expected);
}

// The control whose widget, or a part of it (an editable box's line), has the focus.
std::string Focused(const MainWindow& w) {
  // Walks from the focus widget up through its parents. Parts with no name or with a name
  // beginning with qt_ are skipped, so an editable combo's line edit reports the combo's name.
  // Reaching ClientArea stops the walk with an empty result.
  for (const QWidget* f = w.focusWidget(); f; f = f->parentWidget()) {
    if (f->objectName() == "ClientArea") break;
    if (!f->objectName().isEmpty() && !f->objectName().startsWith("qt_")) return f->objectName().toStdString();
  }
  return "";
}

// Every action without a mouse: Tab walks the controls as the window reads, Space and
// Enter press a picture button, Enter on a camera row attaches it, and the status bar
// opens the update offer. Every button without a caption says what it does.
TEST(MainWindow, EveryActionIsReachedFromTheKeyboard) {
  TestApp();
  MainWindow w;
  w.show();
  w.activateWindow();
  // Key clicks that move focus have an effect only once the window is active, so the test waits
  // here first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));  // focus events come to an active window only
  std::vector<std::pair<Control, ViewEvent>> events;
  w.OnControlEvent = [&](Control c, ViewEvent e) { events.emplace_back(c, e); };
  std::vector<int> panelClicks;
  w.OnPanelClick = [&](int index) { panelClicks.push_back(index); };
  w.ListInsert(0, "127.0.0.10", 0);
  w.ListInsert(1, "127.0.0.11", 0);

  // The walk starts at ComboBox1 with a tab focus reason, as if Tab had reached it. It stops when
  // focus comes back to the start. The cap of 40 presses ends the loop if the cycle never closes.
  w.Widget(Control::ComboBox1)->setFocus(Qt::TabFocusReason);
  std::vector<std::string> order = {Focused(w)};
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
    if (Focused(w) == order.front()) break;
    order.push_back(Focused(w));
  }
  const std::vector<std::string> expected = {
      "ComboBox1",    "edLocalRxPort",     "btnSrvStart",  "btnFlash",     "btnSnapshot",          "btnGrayscale",
      "btnColorBars", "btnFlipHorizontal", "cbResolution", "Button1",      "cbWhiteBalance",       "Button2",
      "SpeedButton1", "Button4",           "tBar",         "rbSaturation", "btnPictureOptionsSET", "Button3",
      "LV1",          "ScrollBox1",        "StatusBar1"};  // arrows move between the radio buttons
  EXPECT_EQ(order, expected);

  // Space and Enter press a focused picture button, and Enter stays with it.
  QTest::keyClick(w.Widget(Control::btnSnapshot), Qt::Key_Space);
  // Return on a focused picture button presses that button, not the default btnSrvStart: no
  // btnSrvStart click is among the events.
  QTest::keyClick(w.Widget(Control::btnColorBars), Qt::Key_Return);
  const std::vector<std::pair<Control, ViewEvent>> pressed = {{Control::btnSnapshot, ViewEvent::Click},
                                                              {Control::btnColorBars, ViewEvent::Click}};
  EXPECT_EQ(events, pressed);
  // Tab into the list puts the cursor on the first camera; Down moves it, Enter attaches.
  w.Widget(Control::Button3)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(Focused(w), "LV1");
  QTest::keyClick(w.focusWidget(), Qt::Key_Down);
  // Clearing the events here keeps only what Enter raises: a DblClick on LV1 that attaches the
  // camera in row 1.
  events.clear();
  QTest::keyClick(w.focusWidget(), Qt::Key_Enter);
  EXPECT_EQ(w.ListSelCount(), 1);
  EXPECT_EQ(w.ListSelected(), 1);
  // The status bar takes Space and Enter for its update panel.
  QTest::keyClick(w.Widget(Control::StatusBar1), Qt::Key_Space);
  // Space and Return on the status bar each raise OnPanelClick(3) and no control event, so the
  // panel list reads {3, 3}.
  QTest::keyClick(w.Widget(Control::StatusBar1), Qt::Key_Return);
  const std::vector<std::pair<Control, ViewEvent>> attached = {{Control::LV1, ViewEvent::DblClick}};
  EXPECT_EQ(events, attached);
  EXPECT_EQ(panelClicks, (std::vector<int>{3, 3}));

  // Buttons hidden inside the window are skipped. Every other button whose caption is blank after
  // trimming must carry an accessible name.
  for (const QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&w) || !button->text().trimmed().isEmpty()) continue;
    EXPECT_FALSE(button->accessibleName().isEmpty())
        << button->objectName().toStdString() << " in " << button->parentWidget()->objectName().toStdString();
  }
}

TEST(MainWindow, GlyphsLoadFromBitmapsWithTheCornerColourTransparent) {
  TestApp();
  MainWindow w;
  // A 2 x 2 bitmap: bottom-left magenta (transparent), the rest blue.
  QImage bitmap(2, 2, QImage::Format_RGB32);
  bitmap.fill(Qt::blue);
  bitmap.setPixel(0, 1, qRgb(255, 0, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  bitmap.save(&buffer, "BMP");
  w.LoadGlyph(Control::btnColorBars,
              {reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())});
  // The glyph is scaled back to 2 x 2 so that pixels can be compared at their source places
  // whatever size LoadGlyph produced.
  const QImage glyph = w.Glyph(Control::btnColorBars).scaled(2, 2);
  // The bottom-left colour becomes the transparent key: that pixel has alpha 0, while the blue
  // pixel at (1, 0) keeps 0x0000FF.
  EXPECT_EQ(qAlpha(glyph.pixel(0, 1)), 0);
  EXPECT_EQ(glyph.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
  const std::uint8_t junk[] = {1, 2, 3};
  // Three bytes are no image, and LoadGlyph reports that by throwing std::runtime_error.
  EXPECT_THROW(w.LoadGlyph(Control::btnColorBars, junk), std::runtime_error);
}

TEST(MainWindow, ErrorLogIsWrittenButNeverShown) {
  TestApp();
  MainWindow w;
  w.show();
  // Each line goes in the same way: caret to the end, then bold and red for the selection, then
  // the text. So each line gets its own format.
  for (const char* line : {"10:00:00 ERROR ! one\r\n", "10:00:01 ERROR ! two\r\n"}) {
    w.MemoCaretToEnd();
    w.MemoSetSelStyle(true);
    w.MemoSetSelColor(clRed);
    w.MemoSelText(line);
  }
  // The text ending with a line break does not add an empty third line to the count.
  EXPECT_EQ(w.MemoLineCount(), 2);
  w.MemoCaretToLine(w.MemoLineCount());
  w.MemoScrollCaret();
  const auto* memo = static_cast<QTextEdit*>(w.Widget(Control::Memo1));
  // Each "\r\n" reads back as a single "\n".
  EXPECT_EQ(memo->toPlainText().toStdString(), "10:00:00 ERROR ! one\n10:00:01 ERROR ! two\n");
  QTextCursor cursor(memo->document());
  // Position 3 lies inside the first line, whose characters were written bold and red.
  cursor.setPosition(3);
  EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::red));
  EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
  // The log stays hidden even after w.show().
  EXPECT_FALSE(w.Visible(Control::Memo1));
  EXPECT_FALSE(memo->isVisible());
}

TEST(MainWindow, HourGlassIsSetOnceAndRestored) {
  TestApp();
  MainWindow w;
  // QApplication stacks override cursors. Setting the hourglass twice while restoring once, and
  // ending with no override cursor, shows that the second call pushed nothing.
  w.SetScreenCursor(TCursor::crHourGlass);
  w.SetScreenCursor(TCursor::crHourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  w.SetScreenCursor(TCursor::crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MainWindow, ReopensWhereAndAsLargeAsItWasClosed) {
  TestApp();
  {
    // Each Program lives in its own scope, so it is destroyed before the next one is built. The
    // second and third read back only what the previous one left after Finish.
    Program first(LoopbackConfig(std::make_shared<RecordingApplication>()));
    first.Show();
    MainWindow& w = first.Window();
    w.SetLeft(40);
    w.SetTop(50);
    w.SetWidth(900);
    w.SetHeight(700);
    first.Finish();
  }
  {
    Program second(LoopbackConfig(std::make_shared<RecordingApplication>()));
    second.Show();
    MainWindow& w = second.Window();
    EXPECT_EQ(w.Left(), 40);
    EXPECT_EQ(w.Top(), 50);
    EXPECT_EQ(w.Width(), 900);
    EXPECT_EQ(w.Height(), 700);
    // The maximized state is set just before Finish, and the third Program opens in it.
    w.SetWindowState(TWindowState::wsMaximized);
    second.Finish();
  }
  Program third(LoopbackConfig(std::make_shared<RecordingApplication>()));
  third.Show();
  EXPECT_EQ(third.Window().WindowState(), TWindowState::wsMaximized);
  third.Finish();
}

}  // namespace
}  // namespace pavorik

namespace pavorik {
namespace {

// Answers the next modal message box by pressing the given button, after checking it.
// With ready, it waits (bounded) until ready holds while the box is open.
void AnswerNextBox(
    QMessageBox::StandardButton button, std::function<void(QMessageBox&)> check,
    std::function<bool()> ready = [] { return true; }) {
  // The message box runs its own modal loop and blocks the caller, so the box is reached from a
  // timer that fires inside that loop. The check runs every 10 ms.
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, button, check, ready] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Polling continues while no box is open or ready() is false. After 500 tries, about 5 s, it
    // stops either way and goes on with whatever box there is.
    if ((!box || !ready()) && ++*tries < 500) return;
    poll->stop();
    poll->deleteLater();
    // If no box ever opened, the timer just goes away without calling check.
    if (!box) return;
    check(*box);
    // A box without the wanted button is rejected so that its modal loop still ends.
    if (QAbstractButton* b = box->button(button))
      b->click();
    else
      box->reject();
  });
  poll->start(10);
}

TEST(QtApplicationBoxes, QuestionsAndMessagesAreModalBoxes) {
  TestApp();
  // This is the real QtApplication, which shows modal boxes, unlike RecordingApplication. Each
  // call below is preceded by an AnswerNextBox that closes its box.
  QtApplication app;
  AnswerNextBox(QMessageBox::Yes, [](QMessageBox& box) {
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    EXPECT_EQ(box.windowTitle().toStdString(), "Question");
    EXPECT_EQ(box.text().toStdString(), "Warning! sensor reset takes a while, are you sure?   ");
    EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
  });
  EXPECT_TRUE(app.AskYesNo("Warning! sensor reset takes a while, are you sure?   ", "Question"));
  AnswerNextBox(QMessageBox::No, [](QMessageBox&) {});
  EXPECT_FALSE(app.AskYesNo("again?", "Question"));

  // Queued work keeps running while a message is open.
  QtDispatcher dispatcher;
  bool ranMeanwhile = false;
  // The ready condition keeps the box open until the dispatched call has run. Success therefore
  // shows that the box's modal loop handled the worker's queued call.
  AnswerNextBox(
      QMessageBox::Ok, [&](QMessageBox& box) { EXPECT_EQ(box.text().toStdString(), "Wait for thread end!"); },
      [&] { return ranMeanwhile; });
  // The worker blocks in Invoke until the call runs or the dispatcher is shut down.
  std::thread worker([&] { dispatcher.Invoke([&] { ranMeanwhile = true; }); });
  app.ShowMessage("Wait for thread end!");
  EXPECT_TRUE(ranMeanwhile);
  dispatcher.Shutdown();  // releases the worker should the call not have run
  worker.join();

  AnswerNextBox(QMessageBox::Ok, [](QMessageBox& box) {
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.text().toStdString(), "no stored picture x");
  });
  // An exception is shown as a Critical box whose text is e.what().
  app.HandleException(std::runtime_error("no stored picture x"));
  // ExeName reports the path of the running test binary, as Qt gives it.
  EXPECT_EQ(app.ExeName(), QCoreApplication::applicationFilePath().toStdString());
}

}  // namespace
}  // namespace pavorik
