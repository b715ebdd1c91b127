#include "viewing/matroska_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "media_probe.h"
#include "recording_fixtures.h"
#include "viewing/ebml.h"

namespace pavorik {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::DecodeErrors;
using testing::MakeFrames;
using testing::MemorySink;
using testing::ProbeFile;
using testing::SaveFile;
using testing::TempFolder;

// Sizes are variable-length integers whose all-ones value means "unknown": 127 needs
// two bytes although seven bits would hold it.
TEST(EbmlTest, SizesTakeTheShortestFormThatIsNotUnknown) {
  struct Case {
    std::uint64_t size;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {0, {0x80}}, {126, {0xFE}}, {127, {0x40, 0x7F}}, {16382, {0x7F, 0xFE}}, {16383, {0x20, 0x3F, 0xFF}},
  };
  for (const Case& c : cases) {
    ebml::Bytes out;
    ebml::AppendSize(out, c.size);
    EXPECT_EQ(out, c.bytes) << c.size;
  }
  EXPECT_EQ(ebml::SizeField8(5), (ebml::Bytes{0x01, 0, 0, 0, 0, 0, 0, 5}));
}

class MatroskaWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_FFMPEG(); }

  // Writes frames arriving at the given times (ms) into memory; returns the writer,
  // not yet finished.
  std::unique_ptr<MjpegMatroskaWriter> Record(const std::vector<std::string>& frames,
                                              const std::vector<long long>& arrivals_ms,
                                              std::size_t capacity = SIZE_MAX, int width = 320, int height = 240) {
    auto writer = std::make_unique<MjpegMatroskaWriter>(std::make_unique<MemorySink>(file, capacity));
    SinkError error;
    EXPECT_TRUE(writer->Begin(width, height, error)) << error.text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (!writer->AddFrame(Bytes(frames[i]), std::chrono::milliseconds(arrivals_ms[i]), error)) break;
    }
    return writer;
  }

  std::vector<std::uint8_t> file;
  TempFolder folder;
};

// The CuePoint children of the file's Cues element (each small: a 1-byte size).
std::size_t CuePointCount(const std::vector<std::uint8_t>& file) {
  const std::uint8_t cuesId[] = {0x1C, 0x53, 0xBB, 0x6B};
  // The last one: the seek head names the Cues ID too.
  const auto at = std::find_end(file.begin(), file.end(), std::begin(cuesId), std::end(cuesId));
  if (at == file.end()) return 0;
  std::size_t pos = static_cast<std::size_t>(at - file.begin()) + 4;
  const int sizeLength = std::countl_zero(file[pos]) + 1;
  std::uint64_t size = file[pos] & (0xFF >> sizeLength);
  for (int i = 1; i < sizeLength; ++i) size = (size << 8) | file[pos + i];
  pos += sizeLength;
  std::size_t count = 0;
  for (const std::size_t end = pos + size; pos < end; pos += 2 + (file[pos + 1] & 0x7F), ++count)
    EXPECT_EQ(file[pos], 0xBB);
  return count;
}

std::vector<long long> EvenArrivals(int count, long long start_ms, long long step_ms) {
  std::vector<long long> times;
  for (int i = 0; i < count; ++i) times.push_back(start_ms + i * step_ms);
  return times;
}

// The players' view of a finished recording: every frame, at its arrival time, each
// decoding, and the whole as long as the time it took.
TEST_F(MatroskaWriterTest, PlayersSeeEveryFrameAtItsArrivalTime) {
  const auto frames = MakeFrames(320, 240, 75);
  // An uneven camera: 40 ms steps with jitter, then a 20-second silence (a restart).
  std::vector<long long> arrivals;
  for (int i = 0; i < 75; ++i) arrivals.push_back(5'000 + i * 40 + (i % 3) * 7 + (i >= 50 ? 20'000 : 0));
  auto writer = Record(frames, arrivals);
  SinkError error;
  ASSERT_TRUE(writer->Finish(error)) << error.text;
  EXPECT_EQ(writer->FrameCount(), 75);

  const std::string path = SaveFile(folder, "whole.mkv", file);
  const auto probe = ProbeFile(path);
  EXPECT_EQ(probe.frames, 75);
  EXPECT_EQ(probe.width, 320);
  EXPECT_EQ(probe.height, 240);
  ASSERT_EQ(probe.packet_times_s.size(), 75u);
  for (int i = 0; i < 75; ++i) EXPECT_NEAR(probe.packet_times_s[i], (arrivals[i] - arrivals[0]) / 1000.0, 0.0005) << i;
  const double wall_s = (arrivals.back() - arrivals.front() + 40) / 1000.0;
  EXPECT_NEAR(probe.duration_s, wall_s, wall_s * 0.05);
  EXPECT_EQ(DecodeErrors(path), "");
}

// A recording cut off anywhere (the program killed, the machine off) still plays up to
// the cut: clusters and the segment are read without their sizes and the index.
TEST_F(MatroskaWriterTest, RecordingCutOffAnywhereStillPlays) {
  const auto frames = MakeFrames(320, 240, 60);
  auto writer = Record(frames, EvenArrivals(60, 0, 50));
  const std::vector<std::uint8_t> unfinished = file;  // as the disk holds it while recording
  const std::size_t frame_bytes = frames[0].size();
  for (const double cut : {0.3, 0.5, 0.99, 1.0}) {
    std::vector<std::uint8_t> cutOff(unfinished.begin(),
                                     unfinished.begin() + static_cast<std::ptrdiff_t>(unfinished.size() * cut));
    const std::string path = SaveFile(folder, "cut.mkv", cutOff);
    const auto probe = ProbeFile(path);
    // Every frame before the cut is there; at most the one cut through is lost.
    const int whole = static_cast<int>(cutOff.size() / (frame_bytes + 8)) - 1;
    EXPECT_GE(probe.frames, std::min(whole, 59)) << cut;
    EXPECT_LE(probe.frames, 60) << cut;
    if (cut == 1.0) {
      EXPECT_EQ(probe.frames, 60);
    }
    const std::string errors = DecodeErrors(path);
    // ffmpeg may note the block cut through; no frame before it may fail.
    EXPECT_EQ(errors.find("Error while decoding"), std::string::npos) << cut << ": " << errors;
  }
}

// Frames arriving within one millisecond keep their order in time.
TEST_F(MatroskaWriterTest, FramesOfTheSameMillisecondStillFollowEachOther) {
  const auto frames = MakeFrames(320, 240, 4);
  auto writer = Record(frames, {1000, 1000, 1000, 1040});
  SinkError error;
  ASSERT_TRUE(writer->Finish(error)) << error.text;
  const auto probe = ProbeFile(SaveFile(folder, "same.mkv", file));
  EXPECT_EQ(probe.packet_times_s, (std::vector<double>{0, 0.001, 0.002, 0.040}));
}

// A full disk fails the frame that does not fit; finishing cuts off its remains, and
// what was written plays as a complete file.
TEST_F(MatroskaWriterTest, FullDiskKeepsThePlayableFramesBeforeIt) {
  const auto frames = MakeFrames(320, 240, 40);
  const std::size_t capacity = 20 * frames[0].size() + 1000;  // room for about 20 frames
  auto writer = Record(frames, EvenArrivals(40, 0, 40), capacity);
  const int written = writer->FrameCount();
  ASSERT_GT(written, 10);
  ASSERT_LT(written, 40);

  SinkError error;
  EXPECT_FALSE(writer->AddFrame(Bytes(frames[0]), 10'000ms, error));
  EXPECT_EQ(error.code, ENOSPC);
  EXPECT_FALSE(writer->Finish(error));
  EXPECT_EQ(error.text, "No space left on device");

  const std::string path = SaveFile(folder, "full.mkv", file);
  const auto probe = ProbeFile(path);
  EXPECT_EQ(probe.frames, written);
  EXPECT_NEAR(probe.duration_s, written * 0.040, 0.002);
  EXPECT_EQ(DecodeErrors(path), "");
}

// Hours of recording: the index stays within its bound and players still seek in it.
TEST_F(MatroskaWriterTest, LongRecordingKeepsItsIndexBoundedAndSeekable) {
  const auto frames = MakeFrames(16, 16, 1);
  const int count = 3 * static_cast<int>(MjpegMatroskaWriter::kMaxCuePoints);  // one cluster each
  auto writer = Record(std::vector<std::string>(count, frames[0]), EvenArrivals(count, 0, 1500), SIZE_MAX, 16, 16);
  SinkError error;
  ASSERT_TRUE(writer->Finish(error)) << error.text;

  const std::string path = SaveFile(folder, "long.mkv", file);
  EXPECT_EQ(ProbeFile(path).frames, count);
  const std::string firstAfterSeek = testing::RunCommand(
      "ffprobe -v error -read_intervals 3000%+#1 -select_streams v:0 -show_entries "
      "packet=pts_time -of csv=p=0 '" +
      path + "' 2>&1");
  const double seconds = std::atof(firstAfterSeek.c_str());
  EXPECT_GE(seconds, 2990.0) << firstAfterSeek;
  EXPECT_LE(seconds, 3000.0) << firstAfterSeek;
  EXPECT_LE(CuePointCount(file), MjpegMatroskaWriter::kMaxCuePoints);
}

}  // namespace
}  // namespace pavorik
