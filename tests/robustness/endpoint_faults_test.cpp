// Starts that cannot bind, and both endpoints stopped and started again and again while
// frames arrive: the failure shows in the error log, and no thread, socket or memory
// is left behind.
#include <gtest/gtest.h>

#include <random>

#include "loopback_viewer.h"

namespace pavorik::testing {
namespace {

constexpr const char* kCamera = "127.0.0.10";

TEST(EndpointFaults, StartsThatCannotBind) {
  SKIP_UNDER_WINE();
  LoopbackViewer viewer;
  UdpSocket holder;  // another program already has the port
  ASSERT_TRUE(holder.Bind("127.0.0.1", viewer.videoPort));
  ASSERT_TRUE(viewer.PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 5s));
  const int descriptorsBefore = OpenDescriptors();
  struct Case {
    const char* what;
    std::string address, port;
  };
  const Case cases[] = {
      {"port in use", "127.0.0.1", viewer.videoPort},
      {"address that is not this computer's", "192.0.2.1", FreePort()},
      {"port text that is no number", "127.0.0.1", "33a44"},
      {"port out of range", "127.0.0.1", "70000"},
      {"no port text", "127.0.0.1", ""},
      {"address text that is no address", "camera.local", FreePort()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    viewer.view.Type(Control::ComboBox1, c.address);
    viewer.view.Type(Control::edLocalRxPort, c.port);
    const std::size_t lines = viewer.view.log.size();
    viewer.form->btnSrvStartClick();
    ASSERT_TRUE(viewer.PumpUntil([&] { return viewer.view.log.size() > lines && !viewer.video->UDPActive(); }));
    viewer.PumpFor(50ms);  // the thread's end notice
    const FakeView::LogRun& line = viewer.view.log[lines];
    EXPECT_TRUE(line.bold);
    EXPECT_EQ(line.color, clRed);
    EXPECT_NE(line.text.find(" ERROR ! "), std::string::npos) << line.text;
    EXPECT_GT(line.text.size(), std::string(" ERROR ! \r\n").size() + 1) << "no reason given";
    EXPECT_TRUE(viewer.view.enabled[Control::ComboBox1]);
    EXPECT_TRUE(viewer.view.enabled[Control::edLocalRxPort]);
    EXPECT_NE(viewer.view.color[Control::pnlLED], clAqua);
    EXPECT_FALSE(viewer.video->UDPActive());
  }
  // After all of them, a start on a good port works.
  viewer.view.Type(Control::ComboBox1, "127.0.0.1");
  viewer.view.Type(Control::edLocalRxPort, FreePort());
  viewer.videoPort = viewer.view.Text(Control::edLocalRxPort);
  EXPECT_TRUE(viewer.Start());
  EXPECT_TRUE(viewer.Stop());
  EXPECT_TRUE(viewer.PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 5s));
  EXPECT_LE(OpenDescriptors(), descriptorsBefore);
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
}

// PAVORIK_RESTART_CYCLES sets the number of stops and starts (200 by default).
TEST(EndpointFaults, StoppedAndStartedAgainAndAgainWhileFramesArrive) {
  SKIP_UNDER_WINE();
  LoopbackViewer viewer;
  auto cameras = viewer.Cameras({kCamera}, 50);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.Attach(kCamera));
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();
  ASSERT_TRUE(viewer.Stop());
  // The attach request's send thread listens for a while; wait for it.
  ASSERT_TRUE(viewer.PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 5s));
  const int descriptorsBefore = OpenDescriptors();
  const long memoryBefore = ResidentKiB();
  const long packetsBefore = viewer.videoPackets;

  const long cycles = EnvCount("PAVORIK_RESTART_CYCLES", 200);
  std::mt19937 rng(7);
  int maxThreads = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < cycles; ++i) {
    ASSERT_TRUE(viewer.Start()) << "start " << i;
    maxThreads = std::max(maxThreads, EndpointThread::LiveCount());
    viewer.PumpFor(std::chrono::milliseconds(rng() % 20));
    ASSERT_TRUE(viewer.Stop()) << "stop " << i;
    // A stopped thread has handed over its end; it is gone a moment later.
    ASSERT_TRUE(viewer.PumpUntil([] { return EndpointThread::LiveCount() == 0; }, 2s))
        << "a receive thread outlived its stop, cycle " << i;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int descriptorsAfter = OpenDescriptors();
  const long memoryAfter = ResidentKiB();
  std::printf(
      "%ld stops and starts in %.1f s, %ld frames arrived meanwhile, at most %d endpoint threads, "
      "descriptors %d -> %d, resident %ld -> %ld KiB\n",
      cycles, seconds, viewer.videoPackets - packetsBefore, maxThreads, descriptorsBefore, descriptorsAfter,
      memoryBefore, memoryAfter);
  EXPECT_LE(descriptorsAfter, descriptorsBefore);
  if (kResidentMemoryMeaningful) {
    EXPECT_LT(memoryAfter - memoryBefore, 32 * 1024);
  }
  EXPECT_GT(viewer.videoPackets, packetsBefore) << "no frames arrived while the endpoints came and went";

  // The camera still streams to the port: its frames show after the next start.
  ASSERT_TRUE(viewer.Start());
  EXPECT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  cameras->Stop();
}

}  // namespace
}  // namespace pavorik::testing
