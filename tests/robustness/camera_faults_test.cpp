// Cameras that misbehave the way real boards do: one vanishes in the middle of its
// stream and comes back, changes its frame size and restarts; two stream at once; the
// user double-clicks while answers keep arriving; frames no sensor makes arrive amid a
// stream.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "loopback_viewer.h"
#include "test_frames.h"

namespace pavorik::testing {
namespace {

constexpr const char* kCamera = "127.0.0.10";
constexpr const char* kSecond = "127.0.0.11";
constexpr const char* kTimedOut = "Disconnected - No RX Data (Timeout)";

TEST(CameraFaults, VanishesReturnsChangesItsFrameSizeAndRestarts) {
  SKIP_UNDER_WINE();
  LoopbackViewer viewer(5);  // the viewer's timers at five times their speed
  auto cameras = viewer.Cameras({kCamera});
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.Attach(kCamera));
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();

  // Gone in the middle of its stream: the watchdog reports it and marks it lost.
  cameras->Stop();
  cameras.reset();
  ASSERT_TRUE(viewer.PumpUntil([&] { return viewer.view.panels[0] == kTimedOut; }));
  EXPECT_EQ(viewer.view.Mark(kCamera), kMarkLost);
  EXPECT_EQ(viewer.form->CamIP, "");

  // Back again (a fresh board knows no viewer): found by a refresh and attached anew.
  cameras = viewer.Cameras({kCamera});
  viewer.form->Button3Click();
  ASSERT_TRUE(viewer.Attach(kCamera));
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();
  EXPECT_EQ(viewer.view.Mark(kCamera), kMarkLive);

  // A new frame size shows in the next frames.
  viewer.view.SetItemIndex(Control::cbResolution, 4);
  viewer.form->Button1Click();
  ASSERT_TRUE(viewer.PumpUntil([&] { return viewer.view.width[Control::imgCam] == 1280; }));
  EXPECT_EQ(viewer.view.panels[1], "Res: 1280x720");
  viewer.view.SetItemIndex(Control::cbResolution, 0);
  viewer.form->Button1Click();
  ASSERT_TRUE(viewer.PumpUntil([&] { return viewer.view.width[Control::imgCam] == 480; }));
  EXPECT_EQ(viewer.view.ItemIndex(Control::cbResolution), 0);

  // A restart: the countdown ends, the camera is attached again and streams.
  viewer.form->SpeedButton1Click();
  EXPECT_EQ(viewer.view.cursor, TCursor::crHourGlass);
  ASSERT_TRUE(viewer.PumpUntil([&] { return viewer.view.cursor == TCursor::crDefault; }, 20s));
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  EXPECT_EQ(viewer.application->exceptions, std::vector<std::string>{});
  cameras->Stop();
}

TEST(CameraFaults, TwoCamerasStreamingAtOnce) {
  SKIP_UNDER_WINE();
  LoopbackViewer viewer;
  auto cameras = viewer.Cameras({kCamera, kSecond});
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.Attach(kCamera));
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();
  ASSERT_TRUE(viewer.PumpUntil([&] { return viewer.view.IndexOf(kSecond) >= 0; }));
  // The second board is told to stream here too, as another copy of the program would.
  UdpSocket other;
  ASSERT_TRUE(other.Bind("127.0.0.1", "0"));
  ASSERT_TRUE(other.Connect(kSecond, "3355"));
  ASSERT_TRUE(other.SendString("ATTACH_TO_IP:127.0.0.1"));
  const long first = viewer.videoFrom[kCamera];
  ASSERT_TRUE(
      viewer.PumpUntil([&] { return viewer.videoFrom[kSecond] > 20 && viewer.videoFrom[kCamera] > first + 20; }));

  // Both show; the marks follow the last sender, and nothing fails.
  EXPECT_NE(viewer.view.panels[0], "Frame Error");
  const std::string last = viewer.form->LastSenderIP;
  ASSERT_TRUE(last == kCamera || last == kSecond) << last;
  EXPECT_EQ(viewer.view.Mark(last), kMarkLive);
  EXPECT_EQ(viewer.view.Mark(last == kCamera ? kSecond : kCamera), kMarkIdle);
  EXPECT_EQ(viewer.form->CamIP, last);
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  cameras->Stop();
}

// Frames no sensor makes, from the attached camera's own address amid its stream:
// four-colour and many-scan frames read "Frame Error" and leave the picture alone;
// frames whose header claims 4096x4096 show, and once the camera's own frames follow,
// the memory they took is given back.
TEST(CameraFaults, FramesNoSensorMakesAmidTheStream) {
  SKIP_UNDER_WINE();
  // Declared before the viewer: its packet events read them until it has stopped.
  const std::vector<std::string> refused{CmykJpeg(320, 240, false), ManyScanJpeg(480, 320, 830)};
  const std::string claiming = ClaimingSize(MakeJpeg(64, 48), 4096, 4096);
  std::vector<std::string> textsAfterRefused;
  int oddSeen = 0, claimingShown = 0;

  LoopbackViewer viewer;
  auto cameras = viewer.Cameras({kCamera});
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.Attach(kCamera));
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera, 10)) << viewer.Describe();
  const long residentBefore = ResidentKiB();
  auto handler = viewer.video->OnGetPacketUDP;
  viewer.video->OnGetPacketUDP = [&, handler](TObject* s, const std::string& p, const std::string& h,
                                              const std::string& ip, const std::string& port, std::string& r) {
    const int shownWidth = viewer.view.width[Control::imgCam];
    handler(s, p, h, ip, port, r);
    if (p == refused[0] || p == refused[1]) {
      textsAfterRefused.push_back(viewer.view.panels[0]);
      EXPECT_EQ(viewer.view.width[Control::imgCam], shownWidth);
    }
    if (p == claiming && viewer.view.width[Control::imgCam] == 4096) ++claimingShown;
    if (p == refused[0] || p == refused[1] || p == claiming) ++oddSeen;
  };
  UdpSocket odd;
  ASSERT_TRUE(odd.Bind(kCamera, "0"));
  ASSERT_TRUE(odd.Connect("127.0.0.1", viewer.videoPort));
  for (int i = 0; i < 3; ++i) {
    for (const std::string* frame : {&refused[0], &refused[1], &claiming}) {
      const int seen = oddSeen;
      ASSERT_TRUE(odd.SendString(*frame));
      ASSERT_TRUE(viewer.PumpUntil([&] { return oddSeen > seen; })) << viewer.Describe();
    }
  }
  EXPECT_EQ(textsAfterRefused, std::vector<std::string>(6, "Frame Error"));
  EXPECT_EQ(claimingShown, 3);

  ASSERT_TRUE(viewer.FramesShowFrom(kCamera, 10)) << viewer.Describe();
  EXPECT_NE(viewer.view.width[Control::imgCam], 4096);
  if (kResidentMemoryMeaningful) {
    // Two picture buffers of 64 MB each while the odd frames were decoded.
    EXPECT_LT(ResidentKiB() - residentBefore, 32 * 1024);
  }
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  cameras->Stop();
}

// Double clicks send a detach request to every row, pumping in between, while answers of
// many cameras keep arriving and refreshes clear the list.
TEST(CameraFaults, DetachLoopWhileAnswersKeepArriving) {
  SKIP_UNDER_WINE();
  LoopbackViewer viewer;
  auto cameras = viewer.Cameras({kCamera});
  ASSERT_TRUE(viewer.Start());
  std::atomic<bool> stop{false};
  std::atomic<long> answersSent{0};
  std::thread answerer([&] {
    UdpSocket socket;
    if (!socket.Bind("127.0.0.1", "0") || !socket.Connect("127.0.0.1", "3346")) return;
    for (int i = 0; !stop && i < 100'000; ++i) {
      socket.SendString("esp32_IP:127.0.0." + std::to_string(20 + i % 12) + "\r");
      ++answersSent;
      std::this_thread::sleep_for(1ms);
    }
  });
  int clicks = 0;
  for (int round = 0; round < 12; ++round) {
    viewer.PumpFor(30ms);
    if (round % 4 == 3) viewer.form->Button3Click();
    if (viewer.view.ListCount() == 0) continue;
    viewer.view.selected = round % viewer.view.ListCount();
    viewer.form->LV1DblClick();
    ++clicks;
  }
  stop = true;
  answerer.join();
  EXPECT_GT(clicks, 5);
  std::set<std::string> rows;
  for (const auto& row : viewer.view.rows) EXPECT_TRUE(rows.insert(row.address).second) << row.address;
  std::printf("detach loop: %d double clicks, %ld answers sent, %zu rows at the end\n", clicks, answersSent.load(),
              viewer.view.rows.size());

  // The real camera is still attached by the next double click and streams.
  viewer.form->Button3Click();
  ASSERT_TRUE(viewer.Attach(kCamera));
  EXPECT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  cameras->Stop();
}

}  // namespace
}  // namespace pavorik::testing
