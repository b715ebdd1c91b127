// Floods of random datagrams into the video and discovery ports while the window's
// logic runs with real endpoints on loopback. The count defaults to 100,000 each;
// PAVORIK_FLOOD_DATAGRAMS sets another.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "loopback_viewer.h"
#include "viewer/camera_list.h"
#include "viewer/camera_protocol.h"

namespace pavorik::testing {
namespace {

constexpr const char* kCamera = "127.0.0.10";
constexpr const char* kStranger = "127.0.0.99";

long FloodCount() { return EnvCount("PAVORIK_FLOOD_DATAGRAMS", 100'000); }

// Half of the flood comes from the attached camera's own address, so that it reaches
// the decoder; the other half from a host the viewer never listed.
TEST(Flood, RandomDatagramsIntoTheVideoPort) {
  SKIP_UNDER_WINE();
  LoopbackViewer viewer;
  auto cameras = viewer.Cameras({kCamera});
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.Attach(kCamera));
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera)) << "no frames before the flood" << viewer.Describe();
  // The attach request's send threads listen for a while; then only the two receive
  // threads are left, and buffers have reached their working size.
  ASSERT_TRUE(viewer.PumpUntil([] { return EndpointThread::LiveCount() == 2; }, 5s));
  const long memoryBefore = ResidentKiB();
  const int descriptorsBefore = OpenDescriptors();
  const long packetsBefore = viewer.videoPackets;

  TickWatch watch(*viewer.dispatcher);
  const long count = FloodCount();
  std::atomic<bool> done{false};
  FloodFigures fromCamera, fromStranger;
  std::thread flooder([&] {
    fromCamera = Flood(kCamera, viewer.videoPort, count / 2, 1);
    fromStranger = Flood(kStranger, viewer.videoPort, count - count / 2, 2);
    done = true;
  });
  viewer.PumpUntil([&] { return done.load(); }, 120s);
  flooder.join();
  viewer.PumpFor(200ms);  // what is still buffered
  const long received = viewer.videoPackets - packetsBefore;
  const auto worst = watch.WorstDelay();

  ASSERT_TRUE(done) << "the flood did not end";
  ASSERT_TRUE(viewer.FramesShowFrom(kCamera)) << "the camera's frames do not show again" << viewer.Describe();
  EXPECT_EQ(viewer.view.panels[0], std::string("ESP connected: ") + kCamera);
  const long memoryAfter = ResidentKiB();
  const int descriptorsAfter = OpenDescriptors();
  std::printf(
      "video flood: %ld sent (%ld refused) in %.1f s, %ld packet events, %d timer ticks, worst delay %lld ms, "
      "resident %ld -> %ld KiB, descriptors %d -> %d\n",
      fromCamera.sent + fromStranger.sent, fromCamera.refused + fromStranger.refused,
      fromCamera.seconds + fromStranger.seconds, received, watch.Ticks(), static_cast<long long>(worst.count()),
      memoryBefore, memoryAfter, descriptorsBefore, descriptorsAfter);

  EXPECT_EQ(fromCamera.sent + fromStranger.sent, count);
  EXPECT_GT(received, 0);
  // The owner thread keeps serving its timers while every datagram is handed to it.
  EXPECT_LT(worst, 500ms);
  // Memory stays flat: the datagram buffers are reused, nothing piles up.
  if (kResidentMemoryMeaningful) {
    EXPECT_LT(memoryAfter - memoryBefore, 64 * 1024);
  }
  EXPECT_LE(descriptorsAfter, descriptorsBefore);
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  EXPECT_EQ(viewer.application->exceptions, std::vector<std::string>{});
  cameras->Stop();
}

// Random datagrams and, now and then, answers with random addresses into the discovery
// port while a sweep runs: the list holds only what reads as an answer, each once.
TEST(Flood, RandomDatagramsIntoTheDiscoveryPort) {
  SKIP_UNDER_WINE();
  LoopbackViewer viewer;
  auto cameras = viewer.Cameras({kCamera});
  std::set<std::string> answers;  // every address the discovery event read, as shown
  viewer.onDiscoveryPacket = [&](const std::string& text) {
    if (auto address = ReadDiscoveryAnswer(text)) answers.insert(ShownText(*address));
  };
  ASSERT_TRUE(viewer.Start());
  const long memoryBefore = ResidentKiB();
  const int descriptorsBefore = OpenDescriptors();

  TickWatch watch(*viewer.dispatcher);
  const long count = FloodCount();
  std::atomic<bool> done{false};
  FloodFigures figures;
  // A refresh: its sweep queues probes while the flood arrives.
  viewer.form->Button3Click();
  long crafted = 0;
  std::thread flooder([&] {
    figures = Flood(kStranger, "3346", count, 3, [&](std::mt19937& rng, std::string& out) {
      if (rng() % 100 != 0) return false;
      ++crafted;
      // Answers with padding, with junk addresses and with near misses.
      static const char* const kHeads[] = {"esp32_IP:", "  esp32_IP: ", "ESP32_IP:", "esp32_IP", "\x01\x02esp32_IP:"};
      out = kHeads[rng() % 5];
      const int length = static_cast<int>(rng() % 24);
      for (int i = 0; i < length; ++i) out += static_cast<char>(rng() % 3 == 0 ? rng() % 256 : '0' + rng() % 10);
      if (rng() % 2) out += "\r\n";
      return true;
    });
    done = true;
  });
  viewer.PumpUntil([&] { return done.load(); }, 120s);
  flooder.join();
  viewer.PumpFor(200ms);
  const long memoryAfter = ResidentKiB();
  const int descriptorsAfter = OpenDescriptors();
  std::printf(
      "discovery flood: %ld sent (%ld refused, %ld shaped like answers) in %.1f s, %ld packet events, "
      "%zu rows, worst delay %lld ms, resident %ld -> %ld KiB, descriptors %d -> %d\n",
      figures.sent, figures.refused, crafted, figures.seconds, viewer.discoveryPackets, viewer.view.rows.size(),
      static_cast<long long>(watch.WorstDelay().count()), memoryBefore, memoryAfter, descriptorsBefore,
      descriptorsAfter);

  ASSERT_TRUE(done);
  EXPECT_EQ(figures.sent, count);
  std::set<std::string> rows;
  for (const auto& row : viewer.view.rows) {
    EXPECT_EQ(answers.count(row.address), 1u) << "a row from no answer: " << row.address;
    EXPECT_TRUE(rows.insert(row.address).second) << "listed twice: " << row.address;
  }
  for (std::size_t i = 1; i < viewer.view.rows.size(); ++i)
    EXPECT_LE(TForm1::CompareCamItems(viewer.view.rows[i - 1].address, viewer.view.rows[i].address), 0);
  // The real camera is still found and still streams once attached.
  viewer.form->Button3Click();
  ASSERT_TRUE(viewer.Attach(kCamera));
  EXPECT_TRUE(viewer.FramesShowFrom(kCamera)) << viewer.Describe();
  EXPECT_LT(watch.WorstDelay(), 500ms);
  if (kResidentMemoryMeaningful) {
    EXPECT_LT(memoryAfter - memoryBefore, 64 * 1024);
  }
  EXPECT_LE(descriptorsAfter, descriptorsBefore);
  EXPECT_EQ(UnexpectedMessages(*viewer.application), std::vector<std::string>{});
  cameras->Stop();
}

}  // namespace
}  // namespace pavorik::testing
