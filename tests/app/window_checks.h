#pragma once
// Checks of the window and fakes that both window test programs use.
#include <gtest/gtest.h>

#include <QPushButton>
#include <exception>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/qt_application.h"

namespace pavorik {

// Messages are recorded, never shown: a modal box would stop the test.
class RecordingApplication : public QtApplication {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& text, const std::string&) override {
    messages.push_back(text);
    return false;
  }
  void HandleException(const std::exception& e) override { messages.push_back(e.what()); }
  std::vector<std::string> messages;
};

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
