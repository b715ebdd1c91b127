#include "viewing/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixed_time.h"
#include "manual_dispatcher.h"
#include "media_probe.h"
#include "platform/utf8_path.h"
#include "recording_fixtures.h"

namespace pavorik {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::DecodeErrors;
using testing::MakeFrames;
using testing::ManualDispatcher;
using testing::MemorySink;
using testing::ProbeFile;
using testing::SaveFile;
using testing::TempFolder;

class RecorderTest : public ::testing::Test {
 protected:
  Recorder::Settings Settings(std::string folderPath) {
    return {std::move(folderPath), &testing::MarchFourteenth, &CreateFileSink};
  }
  std::unique_ptr<Recorder> Start(Recorder::Settings settings) {
    return std::make_unique<Recorder>(dispatcher, std::move(settings),
                                      [this](const std::string& message) { failures.push_back(message); });
  }
  void Feed(Recorder& recorder, const std::vector<std::string>& frames) {
    for (const std::string& frame : frames) {
      recorder.AddFrame(Bytes(frame), clock_ms);
      clock_ms += 40ms;
    }
  }

  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>();
  std::vector<std::string> failures;
  std::chrono::milliseconds clock_ms{100'000};
  TempFolder folder;
};

TEST(RecordingFileNameTest, DatedLikeASnapshotAndNumberedWithinOneSecond) {
  EXPECT_EQ(RecordingFileName(testing::MarchFourteenth()), "20250314_093005_ESP32_CAM_recording.mkv");
  EXPECT_EQ(RecordingFileName(testing::MarchFourteenth(), 2), "20250314_093005_ESP32_CAM_recording_2.mkv");
}

// Stopping writes every frame handed over and completes the file; a frame size change
// starts a new file (named apart within the same second), and what is no picture is
// left out.
TEST_F(RecorderTest, EveryFrameLandsInAFileOfItsSize) {
  SKIP_WITHOUT_FFMPEG();
  auto recorder = Start(Settings(folder.path().string()));
  Feed(*recorder, MakeFrames(320, 240, 25));
  recorder->AddFrame(Bytes("no picture at all"), clock_ms);
  recorder->AddFrame({}, clock_ms);
  Feed(*recorder, MakeFrames(160, 120, 10));
  Feed(*recorder, MakeFrames(320, 240, 5));
  recorder->Stop();
  EXPECT_EQ(recorder->FramesSkipped(), 2);

  const std::vector<std::string> expected = {(folder / "20250314_093005_ESP32_CAM_recording.mkv"),
                                             (folder / "20250314_093005_ESP32_CAM_recording_2.mkv"),
                                             (folder / "20250314_093005_ESP32_CAM_recording_3.mkv")};
  struct Case {
    int frames, width, height;
  };
  const Case cases[] = {{25, 320, 240}, {10, 160, 120}, {5, 320, 240}};
  for (int i = 0; i < 3; ++i) {
    const auto probe = ProbeFile(expected[i]);
    EXPECT_EQ(probe.frames, cases[i].frames) << expected[i];
    EXPECT_EQ(probe.width, cases[i].width) << expected[i];
    EXPECT_EQ(probe.height, cases[i].height) << expected[i];
    EXPECT_NEAR(probe.duration_s, cases[i].frames * 0.040, 0.002) << expected[i];
    EXPECT_EQ(DecodeErrors(expected[i]), "") << expected[i];
  }
  dispatcher->ProcessPending();
  EXPECT_TRUE(failures.empty());
}

// A folder that is not there yet is made.
TEST_F(RecorderTest, CountsWhatItWroteAndLeftOut) {
  auto recorder = Start(Settings((folder / "Pictures/Pavorik")));
  Feed(*recorder, MakeFrames(64, 48, 7));
  recorder->AddFrame(Bytes("garbage"), clock_ms);
  recorder->Stop();
  recorder->AddFrame(Bytes(MakeFrames(64, 48, 1)[0]), clock_ms);  // after the stop: not taken
  EXPECT_EQ(recorder->FramesWritten(), 7);
  EXPECT_EQ(recorder->FramesSkipped(), 1);
  EXPECT_EQ(recorder->FramesDropped(), 0);
  EXPECT_EQ(recorder->Files(), std::vector<std::string>{Utf8FromPath(PathFromUtf8(folder / "Pictures/Pavorik") /
                                                                     "20250314_093005_ESP32_CAM_recording.mkv")});
  EXPECT_FALSE(recorder->Failed());
}

// A folder named with letters beyond ASCII takes recordings like any other: the name
// stays UTF-8 inside and reaches the system whole.
TEST_F(RecorderTest, RecordsIntoAFolderOfNonAsciiName) {
  const std::string pictures = Utf8FromPath(folder.path() / PathFromUtf8("Zdj\u0119cia"));
  auto recorder = Start(Settings(pictures));
  Feed(*recorder, MakeFrames(64, 48, 3));
  recorder->Stop();
  EXPECT_EQ(recorder->FramesWritten(), 3);
  ASSERT_EQ(recorder->Files().size(), 1u);
  const std::filesystem::path file = PathFromUtf8(recorder->Files()[0]);
  EXPECT_EQ(Utf8FromPath(file.parent_path()), pictures);
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  EXPECT_FALSE(recorder->Failed());
}

// A folder that cannot be written ends the recording at once with the system's reason;
// later frames are not taken.
TEST_F(RecorderTest, UnwritableFolderStopsTheRecordingWithTheReason) {
  SaveFile(folder, "plain-file", {});
  auto recorder = Start(Settings((folder / "plain-file/folder")));
  Feed(*recorder, MakeFrames(64, 48, 3));
  recorder->Stop();
  EXPECT_TRUE(recorder->Failed());
  EXPECT_EQ(recorder->FramesWritten(), 0);
  dispatcher->ProcessPending();
  ASSERT_EQ(failures.size(), 1u);
#ifdef _WIN32
  // Windows' own text of the failure, which differs between its versions and Wine.
  EXPECT_EQ(failures[0].rfind("Recording stopped: ", 0), 0u) << failures[0];
  EXPECT_NE(failures[0].find(" (20250314_093005_ESP32_CAM_recording.mkv)"), std::string::npos) << failures[0];
#else
  EXPECT_EQ(failures[0], "Recording stopped: Not a directory (20250314_093005_ESP32_CAM_recording.mkv)");
#endif
}

// A full disk stops the recording with a message; the file keeps every frame that fit,
// complete and playable.
TEST_F(RecorderTest, FullDiskStopsTheRecordingAndKeepsAPlayableFile) {
  SKIP_WITHOUT_FFMPEG();
  const auto frames = MakeFrames(320, 240, 40);
  std::vector<std::uint8_t> disk;
  Recorder::Settings settings = Settings(folder.path().string());
  settings.createSink = [&](const std::string&, SinkError&) -> std::unique_ptr<RecordingSink> {
    return std::make_unique<MemorySink>(disk, 15 * frames[0].size());
  };
  auto recorder = Start(settings);
  Feed(*recorder, frames);
  recorder->Stop();
  const int written = recorder->FramesWritten();
  recorder.reset();
  dispatcher->ProcessPending();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "Recording stopped: No space left on device (20250314_093005_ESP32_CAM_recording.mkv)");

  const std::string path = SaveFile(folder, "full.mkv", disk);
  const auto probe = ProbeFile(path);
  EXPECT_GE(written, 10);
  EXPECT_LT(written, 40);
  EXPECT_EQ(probe.frames, written);
  EXPECT_EQ(DecodeErrors(path), "");
}

}  // namespace
}  // namespace pavorik
