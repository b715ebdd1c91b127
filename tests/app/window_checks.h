#pragma once
// Checks of the window that several test programs make.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/main_window.h"

namespace pavorik {

// The stopped state: dark lamps, the camera list hidden, the control panel collapsed
// to the server group, START as the default button.
inline void ExpectStopped(MainWindow& w) {
  EXPECT_EQ(w.Color(Control::pnlLED), clBlue);
  EXPECT_EQ(w.Color(Control::pnlCamAttach), clGreen);
  EXPECT_EQ(w.Width(Control::pnlCamList), 0);
  EXPECT_EQ(w.Widget(Control::pnlCamList)->width(), 0);
  EXPECT_EQ(w.Height(Control::pnlControlPanel), 70);
  for (Control c : kControlPanelChildren) EXPECT_EQ(w.Visible(c), c == Control::grbxUDPsrv);
  EXPECT_EQ(w.Text(Control::btnSrvStart), "START");
  EXPECT_TRUE(static_cast<QPushButton*>(w.Widget(Control::btnSrvStart))->isDefault());
  EXPECT_EQ(w.StatusBar1().PanelText(0), "Disconnected");
  EXPECT_EQ(w.Width(Control::pnlBackground), 640);
  EXPECT_EQ(w.Height(Control::pnlBackground), 480);
  EXPECT_EQ(w.ImgCam().Image().size(), QSize(640, 480));
  EXPECT_TRUE(w.Visible(Control::imgHeader1));
  EXPECT_FALSE(w.Visible(Control::imgHeader2));
}

}  // namespace pavorik
