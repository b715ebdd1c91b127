// StatusBar1: four panels, panel 3's markup with its looks and blinking, panel clicks.
#include "win/view/status_bar.h"

#include "window_fixture.h"

namespace pavorik::testing {
namespace {

using StatusBarTest = WindowTest;

TEST_F(StatusBarTest, PanelsStartWithTheirTextsAndWidths) {
  StatusBar& bar = w.StatusBar1();
  const std::pair<const char*, int> panels[] = {
      {"Disconnected", 180}, {"Res: 640x480", 100}, {"Frame: 0 KB", 150}, {"", 50}};
  int left = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bar.PanelText(i), panels[i].first) << i;
    EXPECT_EQ(bar.PanelWidth(i), panels[i].second) << i;
    const RECT r = bar.PanelRect(i);
    EXPECT_NEAR(r.left, left, 2) << i;
    left += panels[i].second;
  }
  // The last panel runs to the bar's end.
  RECT client;
  GetClientRect(bar.Handle(), &client);
  EXPECT_GE(bar.PanelRect(3).right, client.right - 2);
  EXPECT_TRUE(bar.PanelHtml(3));
  EXPECT_FALSE(bar.PanelHtml(0));
}

TEST_F(StatusBarTest, MarkupIsShownWithoutItsTagsAndBlinksOnlyWhileBlinkingTextIsShown) {
  StatusBar& bar = w.StatusBar1();
  const std::string offer =
      "<FONT size=\"14\" face=\"Consolas\" color=\"#ff0044\"><B><blink>Click && get update: "
      "ver.1.0.0.4</blink></B></font>";
  const struct {
    int panel;
    bool html;
    std::string text;
    std::string shown;
    bool blinks;
  } table[] = {
      {3, true, offer, "Click & get update: ver.1.0.0.4", true},
      {3, true, "It's current ver. of Pavorik ver: 1.0.3", "It's current ver. of Pavorik ver: 1.0.3", false},
      {0, false, "<b>ESP connected: 127.0.0.10</b>", "<b>ESP connected: 127.0.0.10</b>", false},  // plain panel
      {2, true, "<blink>Frame</blink>: .500 KB", "Frame: .500 KB", true},
  };
  ShowAndPaint();
  for (const auto& row : table) {
    SCOPED_TRACE(row.text);
    bar.SetPanelHtml(row.panel, row.html);
    bar.SetPanelText(row.panel, row.text);
    EXPECT_EQ(bar.ShownText(row.panel), row.shown);
    EXPECT_EQ(bar.Blinking(), row.blinks);
    UpdateWindow(bar.Handle());  // draws without failing
    bar.SetPanelText(row.panel, "");
    EXPECT_FALSE(bar.Blinking());
  }
  bar.SetPanelText(3, offer);
  EXPECT_TRUE(bar.BlinkPhaseShown());
  bar.Blink();
  EXPECT_FALSE(bar.BlinkPhaseShown());
  bar.Blink();
  EXPECT_TRUE(bar.BlinkPhaseShown());
  w.SetPanelDark(3, true);
  w.SetPanelButton(3, true);
  EXPECT_TRUE(bar.PanelDark(3));
  EXPECT_TRUE(bar.PanelButton(3));
  UpdateWindow(bar.Handle());
  // The dark look shows its dark face around the text.
  const RECT r = bar.PanelRect(3);
  EXPECT_EQ(ScreenPixel(bar.Handle(), r.right - 6, (r.top + r.bottom) / 2), 0x3C3C3Cu);
}

TEST_F(StatusBarTest, AClickOnAPanelReportsItsIndex) {
  ShowAndPaint();
  std::vector<int> clicks;
  w.OnPanelClick = [&](int index) { clicks.push_back(index); };
  StatusBar& bar = w.StatusBar1();
  for (int panel : {3, 0}) {
    const RECT r = bar.PanelRect(panel);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, at);
  }
  // Reached with Tab, Space clicks the update panel.
  SetFocus(bar.Handle());
  Key(w, VK_SPACE);
  EXPECT_EQ(clicks, (std::vector<int>{3, 0, 3}));
}

}  // namespace
}  // namespace pavorik::testing
