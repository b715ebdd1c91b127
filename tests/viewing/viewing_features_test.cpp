/*
 * Tests ViewingFeatures against fakes for everything it reaches: a display that keeps what it was
 * last told, an in-memory orientation store, a drop counter that always answers 4, and sinks that
 * write into vectors the fixture owns. A manual clock and dispatcher stand in for the window's
 * thread and time, so timers fire only when a test advances them. Reports from a writer thread
 * take effect only once a test processes the dispatcher's pending queue. Each test drives the
 * features through Run, FrameShown, ServersStopped, CameraPictureHidden and Close, then checks the
 * display, the paths and the files.
 */
#include "viewing/viewing_features.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <thread>

#include "manual_dispatcher.h"
#include "media_probe.h"
#include "platform/utf8_path.h"
#include "recording_fixtures.h"
#include "viewing/orientation_store.h"

namespace pavorik {
namespace {

using namespace std::chrono_literals;
using testing::MakeFrames;
using testing::ManualDispatcher;
using testing::MemorySink;

// Keeps the last value of each call; statisticsUpdates counts redraws, so a test can see a redraw
// even when the lines did not change.
class FakeDisplay : public ViewingDisplay {
 public:
  void ShowRecordingMark(bool on) override { recordingMark = on; }
  void ShowStatistics(const std::vector<std::string>& lines) override {
    statistics = lines;
    ++statisticsUpdates;
  }
  void ShowNotice(const std::string& text) override { notice = text; }
  void SetFitToWindow(bool on) override { fit = on; }
  void SetFullScreen(bool on) override { fullScreen = on; }
  void SetOrientation(Orientation o) override { orientation = o; }

  bool recordingMark = false;
  std::vector<std::string> statistics;
  int statisticsUpdates = 0;
  std::string notice;
  bool fit = false;
  bool fullScreen = false;
  Orientation orientation;
};

class MemoryOrientations : public OrientationStore {
 public:
  // operator[] inserts a default Orientation for a camera never saved, so such a camera loads as
  // Orientation{}.
  Orientation Load(const std::string& camera) override { return stored[camera]; }
  bool Save(const std::string& camera, Orientation o) override {
    stored[camera] = o;
    return true;
  }
  std::map<std::string, Orientation> stored;
};

// Reports 4 lost frames for any port; askedPort lets a test check which port was asked.
class FixedDrops : public DropCounter {
 public:
  std::optional<std::uint64_t> Drops(int port) override {
    askedPort = port;
    return 4;
  }
  int askedPort = 0;
};

class ViewingFeaturesTest : public ::testing::Test {
 protected:
  ViewingFeaturesTest() {
    ViewingSettings settings;
    settings.recordingFolder = [] { return std::string("/recordings"); };
    // tm_year counts from 1900 and the other fields stay zero, so this is 1 January 2025 at
    // 00:00:00, the 20250101_000000 prefix the expected file names carry.
    settings.localTime = [] {
      std::tm t{};
      t.tm_year = 125;
      t.tm_mday = 1;
      return t;
    };
    // A deque keeps references to its elements valid across emplace_back, which each MemorySink
    // needs because it holds a reference to its vector. capacity is read when the sink is made, so
    // a test sets it before starting a recording.
    settings.createSink = [this](const std::string& path, SinkError&) -> std::unique_ptr<RecordingSink> {
      paths.push_back(path);
      files.emplace_back();
      return std::make_unique<MemorySink>(files.back(), capacity);
    };
    settings.orientations = orientations;
    settings.drops = drops;
    settings.videoPort = [] { return 3344; };
    features = std::make_unique<ViewingFeatures>(dispatcher, clock, display, settings);
  }

  void Show(const std::string& camera, const std::string& bytes, bool damaged = false) {
    // Each frame reports 1200 us of decoding, shown as "decode 1.20 ms"; the 40 ms step puts
    // frames 25 per second apart on the manual clock.
    features->FrameShown({camera, bytes, damaged, 1200us});
    dispatcher->Clock().Advance(40ms);
  }

  // The writer thread's report, once it has been queued for the window's thread.
  void WaitForReport() {
    // The writer thread runs on real time, so this waits in real time, up to 10 s. If nothing
    // arrives by then, ProcessPending finds nothing and the test's checks fail instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (dispatcher->PendingCount() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    dispatcher->ProcessPending();
  }

  // The clock is declared before the dispatcher that is built from it. features is declared last,
  // so it is destroyed first, while the files its sinks refer to still exist.
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>(clock);
  FakeDisplay display;
  std::shared_ptr<MemoryOrientations> orientations = std::make_shared<MemoryOrientations>();
  std::shared_ptr<FixedDrops> drops = std::make_shared<FixedDrops>();
  std::deque<std::vector<std::uint8_t>> files;
  std::vector<std::string> paths;
  std::size_t capacity = SIZE_MAX;
  std::unique_ptr<ViewingFeatures> features;
};

// Ctrl+R starts and stops; the mark shows meanwhile, and the frames shown in between
// are in the file.
TEST_F(ViewingFeaturesTest, RecordingRunsBetweenTwoCommandsWithItsMark) {
  const auto frames = MakeFrames(64, 48, 5);
  // This frame comes before the start, so the file holds only frames 1 to 4.
  Show("127.0.0.10", frames[0]);  // before: not recorded
  features->Run(ViewingCommand::ToggleRecording);
  EXPECT_TRUE(display.recordingMark);
  EXPECT_TRUE(features->Checked(ViewingCommand::ToggleRecording));
  for (int i = 1; i < 5; ++i) Show("127.0.0.10", frames[i]);
  features->Run(ViewingCommand::ToggleRecording);
  EXPECT_FALSE(display.recordingMark);
  EXPECT_EQ(display.notice, "Recording saved: 20250101_000000_ESP32_CAM_recording.mkv");
  ASSERT_EQ(paths, std::vector<std::string>{
                       Utf8FromPath(std::filesystem::path("/recordings") / "20250101_000000_ESP32_CAM_recording.mkv")});
  testing::TempFolder folder;
  if (testing::HaveFfmpeg()) {
    // Checked only where ffmpeg is available to count the frames in the saved file.
    EXPECT_EQ(testing::ProbeFile(testing::SaveFile(folder, "r.mkv", files[0])).frames, 4);
  }
  // The notice goes by itself.
  dispatcher->RunFor(ViewingFeatures::kNoticeTime);
  EXPECT_EQ(display.notice, "");
}

// The servers stopping, and the window closing, complete a running recording; another
// camera's pictures go into a file of their own.
TEST_F(ViewingFeaturesTest, StopOfTheServersOrAnotherCameraEndsTheFile) {
  const auto frames = MakeFrames(64, 48, 1);
  features->Run(ViewingCommand::ToggleRecording);
  Show("127.0.0.10", frames[0]);
  // A second camera while recording gives a second file, hence two paths.
  Show("127.0.0.11", frames[0]);
  features->ServersStopped();
  EXPECT_EQ(paths.size(), 2u);  // made by the writer threads, which have ended now
  EXPECT_FALSE(features->Recording());
  EXPECT_FALSE(display.recordingMark);

  features->Run(ViewingCommand::ToggleRecording);
  Show("127.0.0.11", frames[0]);
  features->Close();
  EXPECT_FALSE(features->Recording());
  // The recording restarted after the stop makes a third file, which Close completes.
  EXPECT_EQ(paths.size(), 3u);
}

// A disk that fills up while recording ends the recording with the reason shown.
TEST_F(ViewingFeaturesTest, FullDiskEndsTheRecordingWithTheReason) {
  const auto frames = MakeFrames(64, 48, 30);
  // Room for about three frames, far less than the 30 shown, so an Append fails with ENOSPC
  // partway through.
  capacity = 3 * frames[0].size();
  features->Run(ViewingCommand::ToggleRecording);
  for (const auto& frame : frames) Show("127.0.0.10", frame);
  // The full disk is found on the writer thread; its report must be processed before the state
  // changes.
  WaitForReport();
  EXPECT_FALSE(features->Recording());
  EXPECT_FALSE(display.recordingMark);
  EXPECT_EQ(display.notice, "Recording stopped: No space left on device (20250101_000000_ESP32_CAM_recording.mkv)");
}

// Shown, the figures are redrawn twice a second; hidden, they are cleared and nothing
// more is worked out.
TEST_F(ViewingFeaturesTest, StatisticsUpdateTwiceASecondOnlyWhileShown) {
  features->Run(ViewingCommand::ToggleStatistics);
  EXPECT_EQ(display.statisticsUpdates, 1);
  // Only size and flags matter here, not JPEG content: 2560 bytes shows as "2.5 KB", and the first
  // frame is marked damaged.
  for (int i = 0; i < 5; ++i) Show("127.0.0.10", std::string(2560, 'x'), i == 0);  // 200 ms of frames
  dispatcher->RunFor(300ms);
  EXPECT_EQ(display.statisticsUpdates, 2);
  // Five frames of 2560 bytes in the 500 ms up to the second redraw: 5 / 0.5 s = 10.0 fps; 12800
  // bytes * 8 / 0.5 s = 204800 bit/s, shown as 205 kbit/s; lost 4 comes from FixedDrops.
  EXPECT_EQ(display.statistics,
            (std::vector<std::string>{"10.0 fps   205 kbit/s", "damaged 1   lost 4", "last 2.5 KB   decode 1.20 ms"}));
  EXPECT_EQ(drops->askedPort, 3344);
  dispatcher->RunFor(1000ms);
  // Redraws at 1000 ms and 1500 ms bring the count from 2 to 4.
  EXPECT_EQ(display.statisticsUpdates, 4);

  features->Run(ViewingCommand::ToggleStatistics);
  EXPECT_TRUE(display.statistics.empty());
  const int updates = display.statisticsUpdates;
  dispatcher->RunFor(5s);
  // Hidden, the timer no longer redraws.
  EXPECT_EQ(display.statisticsUpdates, updates);
}

// Turns apply to the camera shown and are kept for it; each camera comes back as it
// was left.
TEST_F(ViewingFeaturesTest, OrientationFollowsTheCameraShown) {
  // A turn kept from before for the second camera, loaded when its pictures first show.
  orientations->stored["127.0.0.11"] = {180, false};
  // No camera's pictures yet: nothing to turn.
  EXPECT_FALSE(features->Enabled(ViewingCommand::RotateClockwise));
  features->Run(ViewingCommand::RotateClockwise);
  // With no camera shown the turn is ignored and nothing is stored.
  EXPECT_EQ(display.orientation, Orientation{});
  Show("127.0.0.10", "a");
  EXPECT_TRUE(features->Enabled(ViewingCommand::RotateClockwise));
  features->Run(ViewingCommand::RotateClockwise);
  features->Run(ViewingCommand::ToggleMirror);
  EXPECT_EQ(display.orientation, (Orientation{90, true}));
  EXPECT_TRUE(features->Checked(ViewingCommand::ToggleMirror));
  EXPECT_EQ(orientations->stored["127.0.0.10"], (Orientation{90, true}));

  Show("127.0.0.11", "b");
  EXPECT_EQ(display.orientation, (Orientation{180, false}));
  features->Run(ViewingCommand::RotateCounterClockwise);
  // 180 turned counterclockwise by 90 gives 90; the mirror flag is untouched.
  EXPECT_EQ(orientations->stored["127.0.0.11"], (Orientation{90, false}));

  Show("127.0.0.10", "c");
  // The first camera comes back with its stored turn and mirror.
  EXPECT_EQ(display.orientation, (Orientation{90, true}));

  // The window's own pictures (stopped, restarting) are never turned.
  features->ServersStopped();
  EXPECT_EQ(display.orientation, Orientation{});
  Show("127.0.0.10", "d");
  EXPECT_EQ(display.orientation, (Orientation{90, true}));
  features->CameraPictureHidden();
  EXPECT_EQ(display.orientation, Orientation{});
}

TEST_F(ViewingFeaturesTest, FitAndFullScreenToggleAndEscapeOnlyLeaves) {
  // LeaveFullScreen never enters full screen, even when not in it.
  features->Run(ViewingCommand::LeaveFullScreen);
  EXPECT_FALSE(display.fullScreen);
  features->Run(ViewingCommand::ToggleFullScreen);
  EXPECT_TRUE(display.fullScreen);
  features->Run(ViewingCommand::LeaveFullScreen);
  EXPECT_FALSE(display.fullScreen);
  features->Run(ViewingCommand::ToggleFitToWindow);
  EXPECT_TRUE(display.fit);
  features->Run(ViewingCommand::ToggleFullScreen);
  features->Close();  // the window goes: its geometry is the normal one again
  EXPECT_FALSE(display.fullScreen);
  // Fit to window is kept on Close; only full screen is undone.
  EXPECT_TRUE(display.fit);
}

}  // namespace
}  // namespace pavorik
