// The window's logic with the real endpoints on loopback against two simulated
// cameras: start, discovery, attach, frames, a setting, a restart, stop.
#include <gtest/gtest.h>

#include <thread>

#include "camsim/simulator.h"
#include "fake_application.h"
#include "fake_view.h"
#include "loopback_endpoint.h"
#include "platform/queue_dispatcher.h"
#include "resources/embedded_storage.h"
#include "udp/endpoint_thread.h"
#include "udp/zel_udps.h"
#include "under_wine.h"
#include "viewer/form1.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

// Skip under Wine, where the two simulated cameras cannot each bind the same port at their own
// loopback address.
TEST(EndToEnd, TwoSimulatedCamerasOnLoopback) {
  if (UnderWine()) GTEST_SKIP() << "Wine binds one port at one loopback address only; the cameras share port 3355";
  // The viewer's timers at ten times their speed: the restart countdown takes two seconds.
  auto clock = std::make_shared<ScaledClock>(10);
  auto dispatcher = std::make_shared<QueueDispatcher>(clock);
  auto application = std::make_shared<FakeApplication>();
  auto adapters = std::make_shared<FixedAdapterSource>(LoopbackAdapters());
  // The cameras send their frames to this port, and the same text is typed into edLocalRxPort
  // before start, so the viewer listens where the frames arrive.
  const std::string videoPort = FreePort();

  camsim::CommandLog log;
  SteadyClock cameraClock;
  camsim::SimulatorConfig cameras;
  cameras.addresses = {"127.0.0.11", "127.0.0.10"};
  cameras.camera.video_port = std::stoi(videoPort);
  cameras.camera.answer_line_end = "\r";
  // Silence after a restart runs on the unscaled camera clock, so it lasts a real 300 ms while the
  // viewer's countdown runs ten times fast.
  cameras.camera.restart_silence = 300ms;
  camsim::Simulator simulator(cameras, cameraClock, log);
  std::string error;
  ASSERT_TRUE(simulator.Start(error)) << error;

  TmxStorage storage;
  ASSERT_TRUE(LoadEmbeddedStorage(storage, &error)) << error;
  FakeView view;
  {
    auto video = LoadedEndpoint(EndpointHost{dispatcher, application, adapters}, "3344");
    auto discovery = LoadedEndpoint(EndpointHost{dispatcher, application, adapters}, "3346");
    // The time function returns an all-zero std::tm.
    TForm1 form(ViewerHost{dispatcher, application, clock, [] { return std::tm{}; }}, view, *video, *discovery,
                storage);
    form.FormCreate();
    // The loopback adapters replace the fake view's initial 0.0.0.0.
    EXPECT_EQ(view.texts[Control::ComboBox1], "127.0.0.1");
    view.Type(Control::edLocalRxPort, videoPort);

    // Each pass waits up to 5 ms for queued work and then runs it, against a real 15 s deadline.
    // The final check means a condition met exactly at the deadline still passes.
    auto pumpUntil = [&](auto done) {
      const auto deadline = std::chrono::steady_clock::now() + 15s;
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        dispatcher->WaitForWork(5ms);
        dispatcher->ProcessPending();
      }
      return done();
    };

    form.btnSrvStartClick();
    // Two rows means both simulated cameras answered discovery.
    ASSERT_TRUE(pumpUntil([&] { return view.rows.size() == 2; })) << "cameras not listed";
    EXPECT_EQ(view.color[Control::pnlLED], clAqua);
    EXPECT_EQ(view.color[Control::pnlCamAttach], clLime);
    EXPECT_EQ(view.Addresses(), (std::vector<std::string>{"127.0.0.10", "127.0.0.11"}));

    view.SelectRow("127.0.0.11");
    form.LV1DblClick();
    ASSERT_TRUE(pumpUntil([&] { return view.picturesShown > 2; })) << "no frames";
    EXPECT_EQ(view.panels[0], "ESP connected: 127.0.0.11");
    EXPECT_EQ(view.width[Control::imgCam], 640);
    EXPECT_EQ(view.Mark("127.0.0.11"), kMarkLive);

    // Item 4 is 1280x720, and the simulator's log must later show "Resolution:4".
    view.SetItemIndex(Control::cbResolution, 4);
    form.Button1Click();
    ASSERT_TRUE(pumpUntil([&] { return view.width[Control::imgCam] == 1280; })) << "resolution not applied";
    EXPECT_EQ(view.panels[1], "Res: 1280x720");

    // The hourglass must appear at once, before any pumping, and return to the default cursor only
    // when the countdown ends.
    form.SpeedButton1Click();
    EXPECT_EQ(view.cursor, TCursor::crHourGlass);
    ASSERT_TRUE(pumpUntil([&] { return view.cursor == TCursor::crDefault; })) << "countdown did not end";
    // Counting from here makes the wait require frames shown after the restart, not ones left from
    // before it.
    const int shownBefore = view.picturesShown;
    ASSERT_TRUE(pumpUntil([&] { return view.picturesShown > shownBefore + 2; })) << "not re-attached";
    EXPECT_EQ(view.panels[0], "ESP connected: 127.0.0.11");

    // A second click on the same button stops the servers.
    form.btnSrvStartClick();
    ASSERT_TRUE(pumpUntil([&] { return view.color[Control::pnlLED] == clBlue; }));
    EXPECT_EQ(view.panels[0], "Disconnected");
    EXPECT_TRUE(application->messages.empty());
  }
  // The simulator is stopped before its command log is read.
  simulator.Stop();
  const auto lines = log.Lines();
  auto logged = [&](const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(logged("\"Resolution:4\""));
  EXPECT_TRUE(logged("\"RESET_ESP32\""));
  EXPECT_TRUE(logged("\"DETTACH_FROM_IP:\""));
  // The dispatcher is shut down first, then all endpoint threads get 5 s to finish.
  dispatcher->Shutdown();
  EXPECT_TRUE(EndpointThread::WaitForAll(5s));
}

}  // namespace
}  // namespace pavorik::testing
