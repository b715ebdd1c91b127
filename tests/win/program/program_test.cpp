// The Windows program end to end on loopback: the Win32 window, its real endpoints and
// two simulated cameras in this process, driven through the window's own controls. START
// by Enter finds both cameras, a double click attaches one and its frames show, a switch
// reaches the camera, STOP returns to the stopped state; the window reopens where it was
// closed; the version comes from the program file's version resource.
#include "win/program/program.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo_cameras.h"
#include "test_cameras.h"
#include "udp/udp_socket.h"
#include "update/version.h"
#include "win/program/window_driver.h"
#include "win/view/status_bar.h"

namespace pavorik {
namespace {

constexpr std::chrono::milliseconds kWait{15000};
// Frames each camera sends, where the cameras run outside this process: they end once
// both have sent theirs, and the test is done with a camera after its first frame.
constexpr int kFramesEach = 2;
// Where this test program's window keeps its geometry (its file name without ".exe").
constexpr const wchar_t* kFormKey = L"Software\\win_program_tests";

// Messages and questions are recorded rather than shown; every question is answered Yes.
class RecordingApplication : public Win32Application {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& text, const std::string&) override {
    messages.push_back(text);
    return true;
  }
  void HandleException(const std::exception& error) override { messages.push_back(error.what()); }
  std::vector<std::string> messages;
};

// A port that was free a moment ago.
int FreePort() {
  UdpSocket probe;
  probe.Bind("127.0.0.1", "0");
  return probe.GetLocalSinPort();
}

// Runs the program's message loop until the condition holds, at most for the time given
// and a bounded number of rounds.
bool RunUntil(Program& program, const std::function<bool()>& condition, std::chrono::milliseconds limit = kWait) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (int round = 0; round < 100000 && std::chrono::steady_clock::now() < end; ++round) {
    program.PumpMessages();
    if (condition()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return condition();
}

std::string Caption(HWND control) {
  wchar_t text[64] = {};
  GetWindowTextW(control, text, static_cast<int>(std::size(text)));
  std::string ascii;
  for (const wchar_t* c = text; *c; ++c) ascii += static_cast<char>(*c);
  return ascii;
}

class ProgramOnLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kFormKey);  // the window opens at its designed place
  }
  void StartCameras() {
    videoPort_ = FreePort();
    std::string error;
    ASSERT_TRUE(cameras_.Start(videoPort_, kFramesEach, error)) << error;
  }
  void TearDown() override {
    program_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kFormKey);
  }
  void Open() {
    ProgramConfig config;
    config.adapters = std::make_shared<FixedAdapterSource>(DemoAdapters());
    config.application = app_;
    program_ = std::make_unique<Program>(config);
    program_->Show();
  }
  std::string Messages() const {
    std::string all;
    for (const std::string& m : app_->messages) all += m + "\n";
    return all;
  }

  int videoPort_ = 0;
  std::shared_ptr<RecordingApplication> app_ = std::make_shared<RecordingApplication>();
  TestCameras cameras_;
  std::unique_ptr<Program> program_;
};

TEST_F(ProgramOnLoopback, EnterStartsDoubleClickAttachesSwitchReachesCameraStopStops) {
  StartCameras();
  Open();
  Win32MainWindow& w = program_->Window();
  HWND start = w.Window(Control::btnSrvStart);
  ASSERT_TRUE(RunUntil(*program_, [&] { return IsWindowVisible(w.Handle()) != FALSE; }));
  EXPECT_EQ(Caption(start), "START");
  EXPECT_EQ(w.Color(Control::pnlLED), clBlue);
  SetControlText(w.Window(Control::edLocalRxPort), std::to_string(videoPort_));

  // Enter in the port box presses the default button, START, through the loop's keyboard handling.
  HWND port = w.Window(Control::edLocalRxPort);
  PostMessageW(port, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(port, WM_KEYUP, VK_RETURN, 0xC0000001);
  ASSERT_TRUE(RunUntil(*program_, [&] { return w.Color(Control::pnlLED) == clAqua; })) << Messages();
  ASSERT_TRUE(RunUntil(*program_, [&] { return w.Color(Control::pnlCamAttach) == clLime; })) << Messages();
  EXPECT_EQ(Caption(start), "STOP");

  // Both cameras answer the sweep and are listed in address order.
  ASSERT_TRUE(RunUntil(*program_, [&] { return w.ListCount() == 2; })) << w.ListCount();
  EXPECT_EQ(w.ListAddress(0), "127.0.0.10");
  EXPECT_EQ(w.ListAddress(1), "127.0.0.11");

  // A double click on the second row attaches that camera; its frames decode and show.
  DoubleClickListRow(w.Window(Control::LV1), 1);
  ASSERT_TRUE(RunUntil(*program_, [&] { return cameras_.Received("127.0.0.11", "ATTACH"); }));
  const StatusBar& status = w.StatusBar1();
  ASSERT_TRUE(RunUntil(*program_, [&] { return status.PanelText(0) == "ESP connected: 127.0.0.11"; }))
      << status.PanelText(0) << "\n"
      << Messages();
  EXPECT_EQ(status.PanelText(1), "Res: 640x480");
  EXPECT_EQ(status.PanelText(2).rfind("Frame: ", 0), 0u) << status.PanelText(2);
  EXPECT_NE(status.PanelText(2), "Frame: 0 KB");

  // The grayscale switch reaches the attached camera.
  PressButton(w.Window(Control::btnGrayscale));
  EXPECT_TRUE(RunUntil(*program_, [&] { return cameras_.Received("127.0.0.11", "GRAYSCALE_ON"); }));

  // A double click on the first row moves to that camera.
  DoubleClickListRow(w.Window(Control::LV1), 0);
  ASSERT_TRUE(RunUntil(*program_, [&] { return status.PanelText(0) == "ESP connected: 127.0.0.10"; }))
      << status.PanelText(0);
  EXPECT_EQ(w.ListImageIndex(0), kMarkLive);
  EXPECT_EQ(w.ListImageIndex(1), kMarkIdle);

  PressButton(start);
  ASSERT_TRUE(RunUntil(*program_, [&] { return w.Color(Control::pnlLED) == clBlue; })) << Messages();
  EXPECT_EQ(Caption(start), "START");
  EXPECT_EQ(status.PanelText(0), "Disconnected");
  EXPECT_TRUE(app_->messages.empty()) << Messages();
}

TEST_F(ProgramOnLoopback, WindowReopensWhereItWasClosed) {
  Open();
  HWND window = program_->Window().Handle();
  ASSERT_TRUE(RunUntil(*program_, [&] { return IsWindowVisible(window) != FALSE; }));
  SetWindowPos(window, nullptr, 40, 30, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(RunUntil(*program_, [&] { return !program_->PumpMessages(); }));
  program_.reset();

  Open();
  window = program_->Window().Handle();
  ASSERT_TRUE(RunUntil(*program_, [&] { return IsWindowVisible(window) != FALSE; }));
  RECT area{};
  GetWindowRect(window, &area);
  EXPECT_EQ(area.left, 40);
  EXPECT_EQ(area.top, 30);
  EXPECT_EQ(area.right - area.left, 900);
  EXPECT_EQ(area.bottom - area.top, 700);
}

// This test program carries the version resource 2.5.7.9, unlike the build's version.
TEST(ProgramVersion, ComesFromTheVersionResource) {
  EXPECT_EQ(RunningVersion(), (FileVersion{2, 5, 7, 9}));
  EXPECT_EQ(VersionText(), "ver: 2.5.9");
}

}  // namespace
}  // namespace pavorik
