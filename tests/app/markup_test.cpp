// The status bar's markup and its panels: parsing, blinking, looks and clicks.
#include <gtest/gtest.h>

#include <QTest>

#include "viewer/panel_markup.h"
#include "app/status_bar.h"
#include "qt_test_app.h"

namespace pavorik {
namespace {

using testing::TestApp;
using testing::WaitFor;

// Tag names match in any case (FONT, font, B). "&&" reads as a single "&", and the whole styled
// text forms one run, with "#ff0044" parsed to 0xFF0044.
TEST(PanelMarkup, TheUpdateOfferReadsAsBlinkingBoldRedConsolas) {
  const auto runs = ParsePanelMarkup(
      "<FONT size=\"14\" face=\"Consolas\" color=\"#ff0044\"><B><blink>Click && get update: ver.1.0.0.4"
      "</blink></B></font>");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "Click & get update: ver.1.0.0.4");
  EXPECT_EQ(runs[0].pointSize, 14);
  EXPECT_EQ(runs[0].face, "Consolas");
  EXPECT_EQ(runs[0].color, 0xFF0044u);
  EXPECT_TRUE(runs[0].bold);
  EXPECT_TRUE(runs[0].blink);
}

// Tags are dropped while their text is kept, entities are decoded, a lone "<" stays, stray closing
// tags are ignored, and bad color or size values leave the text plain.
TEST(PanelMarkup, TextTable) {
  const struct {
    const char* markup;
    const char* text;
  } cases[] = {
      {"", ""},
      {"It's current ver. of Pavorik ver: 1.0.3", "It's current ver. of Pavorik ver: 1.0.3"},
      {"a<b>b</b>c", "abc"},
      {"&lt;b&gt; &amp; &quot;x&quot;", "<b> & \"x\""},
      {"a && b & c", "a & b & c"},
      {"<unknown attr=1>kept</unknown>", "kept"},
      {"lone < sign", "lone < sign"},
      {"</b></font></blink>unbalanced", "unbalanced"},
      {"<font color=\"nonsense\" size=\"-3\">x</font>", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(PanelMarkupText(c.markup), c.text) << c.markup;
}

// Each style change starts a run: a, b, c, d make four. Closing the inner font restores the outer
// color and the unset size. After the outer font closes, color is unset. Values may be unquoted,
// single-quoted or double-quoted.
TEST(PanelMarkup, NestedFontsRestoreTheOuterStyle) {
  const auto runs = ParsePanelMarkup("<font color=#112233>a<FONT color='#445566' size=9>b</FONT>c</font>d");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].color, 0x112233u);
  EXPECT_EQ(runs[1].color, 0x445566u);
  EXPECT_EQ(runs[1].pointSize, 9);
  EXPECT_EQ(runs[2].color, 0x112233u);
  EXPECT_FALSE(runs[2].pointSize.has_value());
  EXPECT_FALSE(runs[3].color.has_value());
}

// The first three panels are 180, 100 and 150 wide, and the last takes the remainder (800 - 430 =
// 370).
TEST(StatusBar, PanelsAreCentredInTheirWidthsAndTheLastFillsTheBar) {
  TestApp();
  StatusBar bar;
  bar.resize(800, 25);
  EXPECT_EQ(bar.PanelRect(0), QRect(0, 0, 180, 25));
  EXPECT_EQ(bar.PanelRect(1), QRect(180, 0, 100, 25));
  EXPECT_EQ(bar.PanelRect(2), QRect(280, 0, 150, 25));
  EXPECT_EQ(bar.PanelRect(3), QRect(430, 0, 370, 25));
  bar.resize(300, 25);
  // Even when the bar is narrower than the first three panels, the last keeps a width of 50.
  EXPECT_EQ(bar.PanelRect(3).width(), 50);
}

// Panel 3 renders markup, while panel 0 shows its text raw. The blink phase must flip within 3 s,
// and text without blink stays shown through 700 ms of events.
TEST(StatusBar, PanelThreeStartsAsMarkupAndBlinks) {
  TestApp();
  StatusBar bar;
  bar.resize(800, 25);
  EXPECT_TRUE(bar.PanelHtml(3));
  EXPECT_FALSE(bar.PanelHtml(0));
  bar.SetPanelText(0, "<b>plain</b>");
  EXPECT_EQ(bar.ShownText(0), "<b>plain</b>");
  bar.SetPanelText(3, "<font color=\"#ff0044\"><blink>Click && go</blink></font>");
  EXPECT_EQ(bar.ShownText(3), "Click & go");
  const bool first = bar.BlinkPhaseShown();
  EXPECT_TRUE(WaitFor([&] { return bar.BlinkPhaseShown() != first; }, 3000));
  // Text without blink stays shown.
  bar.SetPanelText(3, "steady");
  EXPECT_TRUE(bar.BlinkPhaseShown());
  WaitFor([] { return false; }, 700);
  EXPECT_TRUE(bar.BlinkPhaseShown());
}

TEST(StatusBar, DarkAndButtonLooksAreDrawn) {
  TestApp();
  StatusBar bar;
  bar.resize(600, 25);
  bar.SetPanelText(3, "x");
  const QImage light = bar.grab().toImage();
  bar.SetPanelDark(3, true);
  bar.SetPanelButton(3, true);
  EXPECT_TRUE(bar.PanelDark(3));
  EXPECT_TRUE(bar.PanelButton(3));
  const QImage dark = bar.grab().toImage();
  // The sample point sits 40 px right of panel 3's centre. With the dark look its gray value is
  // below 100; with the default look it is above 150.
  const QPoint inside = bar.PanelRect(3).center() + QPoint(40, 0);
  EXPECT_LT(qGray(dark.pixel(inside)), 100);
  EXPECT_GT(qGray(light.pixel(inside)), 150);
}

TEST(StatusBar, ClicksReportThePanelIndex) {
  TestApp();
  StatusBar bar;
  bar.resize(600, 25);
  std::vector<int> clicks;
  bar.OnPanelClick = [&](int index) { clicks.push_back(index); };
  // A click at each panel's centre must report indices 0 to 3 in order.
  for (int i = 0; i < StatusBar::kPanels; ++i) QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.PanelRect(i).center());
  EXPECT_EQ(clicks, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace pavorik
