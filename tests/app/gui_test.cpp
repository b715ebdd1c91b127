// The program end to end on loopback: the window, its real endpoints and two simulated
// cameras. START finds the cameras, a double click or Enter brings live frames, a switch
// reaches the camera and changes its glyph, STOP returns to the stopped state.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "demo/demo_cameras.h"
#include "app/program.h"
#include "qt_test_app.h"
#include "udp/udp_socket.h"
#include "window_checks.h"

namespace pavorik {
namespace {

using testing::TestApp;
using testing::WaitFor;

constexpr int kWaitMs = 10000;

// A port that was free a moment ago.
int FreePort() {
  UdpSocket probe;
  probe.Bind("127.0.0.1", "0");
  return probe.GetLocalSinPort();
}

void Click(MainWindow& w, Control c) {
  auto* button = static_cast<QAbstractButton*>(w.Widget(c));
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

class ProgramOnLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    videoPort_ = FreePort();
    DemoCameraConfig cameraConfig;
    cameraConfig.videoPort = videoPort_;
    cameras_ = std::make_unique<DemoCameras>(cameraConfig);
    std::string error;
    ASSERT_TRUE(cameras_->Start(error)) << error;
    ProgramConfig config;
    config.adapters = std::make_shared<FixedAdapterSource>(DemoAdapters());
    config.application = app_;
    program_ = std::make_unique<Program>(config);
    program_->Show();
    ASSERT_TRUE(WaitFor([&] { return program_->Window().isVisible(); }, kWaitMs));
  }
  void TearDown() override {
    program_.reset();
    cameras_.reset();
  }

  int videoPort_ = 0;
  std::shared_ptr<RecordingApplication> app_ = std::make_shared<RecordingApplication>();
  std::unique_ptr<DemoCameras> cameras_;
  std::unique_ptr<Program> program_;
};

TEST_F(ProgramOnLoopback, StartAttachToggleAndStop) {
  MainWindow& w = program_->Window();
  ExpectStopped(w);
  const QImage wallpaper = w.ImgCam().Image().copy();
  static_cast<QLineEdit*>(w.Widget(Control::edLocalRxPort))->setText(QString::number(videoPort_));

  Click(w, Control::btnSrvStart);
  ASSERT_TRUE(
      WaitFor([&] { return w.Color(Control::pnlLED) == clAqua && w.Color(Control::pnlCamAttach) == clLime; }, kWaitMs))
      << (app_->messages.empty() ? "" : app_->messages.front());
  EXPECT_EQ(w.Text(Control::btnSrvStart), "STOP");
  EXPECT_FALSE(static_cast<QPushButton*>(w.Widget(Control::btnSrvStart))->isDefault());
  EXPECT_EQ(w.Width(Control::pnlCamList), 144);
  EXPECT_EQ(w.Widget(Control::pnlCamList)->width(), 144);
  EXPECT_EQ(w.Height(Control::pnlControlPanel), 103);
  for (Control c : kControlPanelChildren) EXPECT_TRUE(w.Visible(c));
  EXPECT_FALSE(w.Visible(Control::imgHeader1));
  EXPECT_TRUE(w.Visible(Control::imgHeader2));

  // Both cameras answer the sweep.
  ASSERT_TRUE(WaitFor([&] { return w.ListCount() == 2; }, kWaitMs));
  EXPECT_EQ(w.ListAddress(0), "127.0.0.10");
  EXPECT_EQ(w.ListAddress(1), "127.0.0.11");

  // A double click on the second camera's row attaches it.
  QTableWidget& list = w.LV1();
  const QRect row = list.visualRect(list.model()->index(1, 1));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
  ASSERT_TRUE(WaitFor([&] { return w.StatusBar1().PanelText(0) == "ESP connected: 127.0.0.11"; }, kWaitMs))
      << w.StatusBar1().PanelText(0);
  EXPECT_EQ(w.ListImageIndex(1), kMarkLive);
  EXPECT_EQ(w.ListImageIndex(0), kMarkIdle);
  // A decoded frame, not the wallpaper, fills the picture.
  ASSERT_TRUE(WaitFor([&] { return !w.ImgCam().Image().isNull() && w.ImgCam().Image() != wallpaper; }, kWaitMs));
  EXPECT_EQ(w.ImgCam().Image().size(), QSize(640, 480));
  EXPECT_EQ(w.StatusBar1().PanelText(1), "Res: 640x480");
  EXPECT_EQ(w.StatusBar1().PanelText(2).rfind("Frame: ", 0), 0u);

  // From the keyboard: Tab into the list, Up to the first camera, Enter attaches it.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.Widget(Control::Button3)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(w.focusWidget(), &list);
  QTest::keyClick(&list, Qt::Key_Up);
  QTest::keyClick(&list, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return w.StatusBar1().PanelText(0) == "ESP connected: 127.0.0.10"; }, kWaitMs))
      << w.StatusBar1().PanelText(0);
  EXPECT_EQ(w.ListImageIndex(0), kMarkLive);

  // The flash switch: its glyph changes and the camera hears it.
  const QImage before = w.Glyph(Control::btnFlash);
  Click(w, Control::btnFlash);
  EXPECT_EQ(w.Tag(Control::btnFlash), 1);
  EXPECT_NE(w.Glyph(Control::btnFlash), before);
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto log = cameras_->Log();
        return std::any_of(log.begin(), log.end(), [](const std::string& line) {
          return line.find("camera=127.0.0.10") != std::string::npos && line.find("\"FLASH_ON\"") != std::string::npos;
        });
      },
      kWaitMs));
  QTest::keyClick(w.Widget(Control::btnFlash), Qt::Key_Space);  // Space presses it, too
  EXPECT_EQ(w.Tag(Control::btnFlash), 0);
  EXPECT_EQ(w.Glyph(Control::btnFlash), before);

  Click(w, Control::btnSrvStart);
  ASSERT_TRUE(WaitFor([&] { return w.Color(Control::pnlLED) == clBlue && w.Color(Control::pnlCamAttach) == clGreen; },
                      kWaitMs));
  ExpectStopped(w);
  EXPECT_TRUE(app_->messages.empty()) << app_->messages.front();
}

TEST_F(ProgramOnLoopback, RestartCountdownThenClosingWhileRunning) {
  MainWindow& w = program_->Window();
  static_cast<QLineEdit*>(w.Widget(Control::edLocalRxPort))->setText(QString::number(videoPort_));
  Click(w, Control::btnSrvStart);
  ASSERT_TRUE(WaitFor([&] { return w.ListCount() == 2; }, kWaitMs));
  w.LV1().selectRow(0);
  QTest::mouseDClick(w.LV1().viewport(), Qt::LeftButton, {}, w.LV1().visualRect(w.LV1().model()->index(0, 1)).center());
  ASSERT_TRUE(WaitFor([&] { return w.StatusBar1().PanelText(0) == "ESP connected: 127.0.0.10"; }, kWaitMs));

  // The restart: the waiting picture, the countdown label and the hourglass.
  Click(w, Control::SpeedButton1);
  EXPECT_TRUE(w.Visible(Control::lbRebootTimeout));
  EXPECT_EQ(w.Text(Control::lbRebootTimeout), "20 sec");
  EXPECT_TRUE(w.HourGlass());
  EXPECT_EQ(w.ImgCam().Image().size(), QSize(640, 480));
  EXPECT_FALSE(w.Visible(Control::imgHeader2));
  ASSERT_TRUE(WaitFor([&] { return w.Text(Control::lbRebootTimeout) == "19 sec"; }, 3000));

  // Closing the window with the servers on stops both endpoints before it goes.
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(program_->ZelUDPS1().UDPActive());
  EXPECT_FALSE(program_->ZelUDPS2().UDPActive());
  program_.reset();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(app_->messages.empty()) << app_->messages.front();
}

}  // namespace
}  // namespace pavorik
