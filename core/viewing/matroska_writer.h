#pragma once
// Writes a camera's JPEG frames, byte for byte, into a Matroska file with one Motion
// JPEG video track, each frame stamped with its arrival time to the millisecond.
//
// Why Matroska: every frame keeps its own timestamp, so a camera's uneven rate and the
// silence of a restart play back in real time (AVI knows only one fixed frame rate).
// And a file cut off anywhere still plays: sizes that are not known yet are written as
// "unknown" and filled in once known, a cluster holds about a second, and players read
// the clusters in order without needing the index (Cues) written at the end.
//
// Memory stays small however long the recording: a frame goes straight to the sink,
// and the index keeps at most kMaxCuePoints entries, growing coarser as it fills.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "viewing/recording_sink.h"

namespace pavorik {

class MjpegMatroskaWriter {
 public:
  static constexpr std::chrono::milliseconds kClusterSpan{1000};
  static constexpr std::size_t kMaxCuePoints = 1024;

  explicit MjpegMatroskaWriter(std::unique_ptr<RecordingSink> sink);
  ~MjpegMatroskaWriter();
  MjpegMatroskaWriter(const MjpegMatroskaWriter&) = delete;
  MjpegMatroskaWriter& operator=(const MjpegMatroskaWriter&) = delete;

  // The file's header with the track of frames of this size.
  bool Begin(int width, int height, SinkError& error);
  // One frame as received; arrival times never go back.
  bool AddFrame(std::span<const std::uint8_t> jpeg, std::chrono::milliseconds arrival, SinkError& error);
  // Completes the file: the open cluster's size, the index, the duration, the segment's
  // size; then closes the sink. After a failed write it keeps what was written whole
  // (the remains of that write cut off, no index) and returns false with the first error.
  bool Finish(SinkError& error);

  int FrameCount() const { return frames_; }

 private:
  struct CuePoint {
    std::uint64_t time_ms;
    std::uint64_t cluster_position;  // from the segment's data start
  };

  bool Append(const std::vector<std::uint8_t>& bytes);
  bool Append(std::span<const std::uint8_t> bytes);
  bool Patch(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
  bool StartCluster(std::uint64_t time_ms);
  bool CloseCluster();
  void AddCuePoint(std::uint64_t time_ms, std::uint64_t cluster_position);
  bool WriteCuesAndSeekHead();
  double DurationMs() const;

  std::unique_ptr<RecordingSink> sink_;
  SinkError first_error_;
  bool failed_ = false;
  bool finished_ = false;
  std::vector<std::uint8_t> scratch_;
  std::uint64_t segment_size_offset_ = 0;
  std::uint64_t segment_data_start_ = 0;
  std::uint64_t seek_head_offset_ = 0;
  std::uint64_t info_offset_ = 0;
  std::uint64_t tracks_offset_ = 0;
  std::uint64_t duration_offset_ = 0;
  bool cluster_open_ = false;
  std::uint64_t cluster_size_offset_ = 0;
  std::uint64_t cluster_time_ms_ = 0;
  std::uint64_t good_end_ = 0;  // the end of the last whole element
  std::vector<CuePoint> cues_;
  std::uint64_t cue_stride_ = 1;  // clusters per cue point
  std::uint64_t clusters_ = 0;
  int frames_ = 0;
  std::chrono::milliseconds first_arrival_{0};
  std::uint64_t last_time_ms_ = 0;
  std::uint64_t last_interval_ms_ = 0;
};

}  // namespace pavorik
