// Every action without a mouse: Tab walks the controls as the window reads, Enter
// presses START while it is the default button, a picture button or a camera row.
#include "window_fixture.h"

namespace pavorik::testing {
namespace {

using KeyboardTest = WindowTest;

TEST_F(KeyboardTest, TabWalksTheControlsAsTheWindowReads) {
  w.SetWidth(Control::pnlCamList, 144);
  ShowAndPaint();
  const Control expected[] = {Control::ComboBox1,
                              Control::edLocalRxPort,
                              Control::btnSrvStart,
                              Control::btnFlash,
                              Control::btnSnapshot,
                              Control::btnGrayscale,
                              Control::btnColorBars,
                              Control::btnFlipHorizontal,
                              Control::cbResolution,
                              Control::Button1,
                              Control::cbWhiteBalance,
                              Control::Button2,
                              Control::SpeedButton1,
                              Control::Button4,
                              Control::tBar,
                              Control::rbSaturation,
                              Control::btnPictureOptionsSET,
                              Control::Button3,
                              Control::LV1,
                              Control::ScrollBox1,
                              Control::StatusBar1};
  HWND at = w.Window(expected[0]);
  for (std::size_t i = 1; i < std::size(expected); ++i) {
    at = GetNextDlgTabItem(w.Handle(), at, FALSE);
    EXPECT_EQ(at, w.Window(expected[i])) << i;
  }
  EXPECT_EQ(GetNextDlgTabItem(w.Handle(), at, FALSE), w.Window(expected[0]));
  // The radio group is one stop, at its checked button.
  SendMessageW(w.Window(Control::rbContrast), BM_CLICK, 0, 0);
  EXPECT_EQ(GetNextDlgTabItem(w.Handle(), w.Window(Control::tBar), FALSE), w.Window(Control::rbContrast));
  // Tab itself moves the focus.
  SetFocus(w.Window(Control::edLocalRxPort));
  Key(w, VK_TAB);
  EXPECT_EQ(GetFocus(), w.Window(Control::btnSrvStart));
}

TEST_F(KeyboardTest, EnterPressesStartWhileItIsTheDefaultButtonAndThePictureButtonInFocus) {
  ShowAndPaint();
  SetFocus(w.Window(Control::edLocalRxPort));
  Key(w, VK_RETURN);
  SetFocus(GetWindow(w.Window(Control::ComboBox1), GW_CHILD));  // the address box's edit
  Key(w, VK_RETURN);
  SetFocus(w.Window(Control::btnColorBars));
  Key(w, VK_RETURN);
  Key(w, VK_SPACE);
  w.SetDefault(Control::btnSrvStart, false);
  SetFocus(w.Window(Control::edLocalRxPort));
  Key(w, VK_RETURN);  // START is no longer the default: nothing
  const std::vector<std::pair<Control, ViewEvent>> expected = {{Control::btnSrvStart, ViewEvent::Click},
                                                               {Control::btnSrvStart, ViewEvent::Click},
                                                               {Control::btnColorBars, ViewEvent::Click},
                                                               {Control::btnColorBars, ViewEvent::Click}};
  EXPECT_EQ(events, expected);
}

TEST_F(KeyboardTest, RadioButtonsClickOnceWhenTheyBecomeCheckedAndTheUsersFrameSizeIsAChange) {
  ShowAndPaint();
  SendMessageW(w.Window(Control::rbJpegQuality), BM_CLICK, 0, 0);
  SendMessageW(w.Window(Control::rbJpegQuality), BM_CLICK, 0, 0);  // already checked: nothing
  EXPECT_TRUE(w.Checked(Control::rbJpegQuality));
  EXPECT_FALSE(w.Checked(Control::rbSaturation));
  SetFocus(w.Window(Control::cbResolution));
  Key(w, VK_DOWN);  // the user picks the next frame size
  EXPECT_EQ(w.ItemIndex(Control::cbResolution), 2);
  SetFocus(w.Window(Control::LV1));
  w.ListInsert(0, "127.0.0.10", kMarkIdle);
  LVITEMW item{};
  item.stateMask = item.state = LVIS_FOCUSED;
  SendMessageW(w.Window(Control::LV1), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
  Key(w, VK_RETURN);  // Enter on a camera attaches it as a double click does
  EXPECT_EQ(w.ListSelected(), 0);
  const std::vector<std::pair<Control, ViewEvent>> expected = {{Control::rbJpegQuality, ViewEvent::Click},
                                                               {Control::cbResolution, ViewEvent::Change},
                                                               {Control::LV1, ViewEvent::DblClick}};
  EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace pavorik::testing
