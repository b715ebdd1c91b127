/*
 * Streams JPEG frames into a Matroska file through a RecordingSink. Begin writes the EBML header
 * and then a Segment of unknown size. The Segment starts with a reserved SeekHead area, Info with
 * room left for the duration, and one MJPEG video track. AddFrame appends SimpleBlocks, opens a
 * cluster each kClusterSpan and collects cue points. Finish closes the last cluster, writes Cues
 * and the SeekHead, then fills in the duration and segment size and closes the sink. good_end_
 * marks the end of the last complete element; after a failure the file is cut back there, and the
 * size fields are patched to match.
 */
#include "viewing/matroska_writer.h"

#include <algorithm>

#include "viewing/ebml.h"

namespace pavorik {
namespace {

// Element IDs of the Matroska container format.
enum : std::uint32_t {
  kEbml = 0x1A45DFA3,
  kEbmlVersion = 0x4286,
  kEbmlReadVersion = 0x42F7,
  kEbmlMaxIdLength = 0x42F2,
  kEbmlMaxSizeLength = 0x42F3,
  kDocType = 0x4282,
  kDocTypeVersion = 0x4287,
  kDocTypeReadVersion = 0x4285,
  kSegment = 0x18538067,
  kSeekHead = 0x114D9B74,
  kSeek = 0x4DBB,
  kSeekId = 0x53AB,
  kSeekPosition = 0x53AC,
  kInfo = 0x1549A966,
  kTimestampScale = 0x2AD7B1,
  kMuxingApp = 0x4D80,
  kWritingApp = 0x5741,
  kDuration = 0x4489,
  kTracks = 0x1654AE6B,
  kTrackEntry = 0xAE,
  kTrackNumber = 0xD7,
  kTrackUid = 0x73C5,
  kTrackType = 0x83,
  kFlagLacing = 0x9C,
  kCodecId = 0x86,
  kVideo = 0xE0,
  kPixelWidth = 0xB0,
  kPixelHeight = 0xBA,
  kCluster = 0x1F43B675,
  kTimestamp = 0xE7,
  kSimpleBlock = 0xA3,
  kCues = 0x1C53BB6B,
  kCuePoint = 0xBB,
  kCueTime = 0xB3,
  kCueTrackPositions = 0xB7,
  kCueTrack = 0xF7,
  kCueClusterPosition = 0xF1,
};

constexpr std::uint64_t kTrack = 1;
// TimestampScale is in nanoseconds, so 1,000,000 per tick makes every timestamp in the file a
// millisecond.
constexpr std::uint64_t kNanosecondsPerTick = 1'000'000;  // timestamps in milliseconds
constexpr std::size_t kSeekHeadRoom = 80;                 // three entries of fixed size and a Void
constexpr std::size_t kDurationElementSize = 11;          // ID 2, size 1, float 8

// The position is always 8 bytes, so each entry takes exactly 21 bytes: Seek ID 2, size 1, SeekID
// 7, SeekPosition 11.
ebml::Bytes SeekEntry(std::uint32_t id, std::uint64_t position) {
  ebml::Bytes idBytes, entry, seek;
  ebml::AppendId(idBytes, id);
  ebml::AppendId(entry, kSeekId);
  ebml::AppendSize(entry, idBytes.size());
  entry.insert(entry.end(), idBytes.begin(), idBytes.end());
  ebml::AppendUint8Bytes(entry, kSeekPosition, position);
  ebml::AppendMaster(seek, kSeek, entry);
  return seek;
}

}  // namespace

MjpegMatroskaWriter::MjpegMatroskaWriter(std::unique_ptr<RecordingSink> sink) : sink_(std::move(sink)) {}

// Finish returns early once it has run, so calling it here after an explicit Finish does nothing.
// Errors from this call are dropped.
MjpegMatroskaWriter::~MjpegMatroskaWriter() {
  SinkError ignored;
  Finish(ignored);
}

bool MjpegMatroskaWriter::Append(const std::vector<std::uint8_t>& bytes) { return Append(std::span(bytes)); }

// The sink writes any error straight into first_error_, but only while failed_ is false, so the
// first error is never overwritten. After that, every Append is refused.
bool MjpegMatroskaWriter::Append(std::span<const std::uint8_t> bytes) {
  if (failed_) return false;
  if (!sink_->Append(bytes, first_error_)) failed_ = true;
  return !failed_;
}

// Patch still writes after a failure, because Finish has to fix the size fields of a cut-back
// file. Its error is recorded only if it is the first.
bool MjpegMatroskaWriter::Patch(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  SinkError error;
  if (sink_->Overwrite(offset, bytes, error)) return true;
  if (!failed_) first_error_ = error;
  failed_ = true;
  return false;
}

// The offsets are measured within header. They equal file offsets only when Begin is the first
// write to an empty sink.
bool MjpegMatroskaWriter::Begin(int width, int height, SinkError& error) {
  using namespace ebml;
  Bytes header, children;
  AppendUint(children, kEbmlVersion, 1);
  AppendUint(children, kEbmlReadVersion, 1);
  AppendUint(children, kEbmlMaxIdLength, 4);
  AppendUint(children, kEbmlMaxSizeLength, 8);
  AppendString(children, kDocType, "matroska");
  AppendUint(children, kDocTypeVersion, 4);
  AppendUint(children, kDocTypeReadVersion, 2);
  AppendMaster(header, kEbml, children);

  AppendId(header, kSegment);
  segment_size_offset_ = header.size();
  // The unknown size keeps the file readable even if Finish never patches it.
  header.insert(header.end(), std::begin(kUnknownSize), std::end(kUnknownSize));
  segment_data_start_ = header.size();

  seek_head_offset_ = header.size();
  AppendVoid(header, kSeekHeadRoom);

  info_offset_ = header.size();
  children.clear();
  AppendUint(children, kTimestampScale, kNanosecondsPerTick);
  AppendString(children, kMuxingApp, "Pavorik");
  AppendString(children, kWritingApp, "Pavorik");
  const std::size_t durationInChildren = children.size();
  AppendVoid(children, kDurationElementSize);  // the duration, once known
  AppendMaster(header, kInfo, children);
  // header.size() minus children.size() is where Info's content starts. Adding durationInChildren
  // gives the file offset of the 11-byte Void reserved for Duration.
  duration_offset_ = header.size() - children.size() + durationInChildren;

  tracks_offset_ = header.size();
  Bytes video, entry, tracks;
  AppendUint(video, kPixelWidth, static_cast<std::uint64_t>(width));
  AppendUint(video, kPixelHeight, static_cast<std::uint64_t>(height));
  AppendUint(entry, kTrackNumber, kTrack);
  AppendUint(entry, kTrackUid, kTrack);
  AppendUint(entry, kTrackType, 1);  // video
  AppendUint(entry, kFlagLacing, 0);
  AppendString(entry, kCodecId, "V_MJPEG");
  AppendMaster(entry, kVideo, video);
  AppendMaster(tracks, kTrackEntry, entry);
  AppendMaster(header, kTracks, tracks);

  if (!Append(header)) {
    error = first_error_;
    return false;
  }
  good_end_ = sink_->Size();
  return true;
}

bool MjpegMatroskaWriter::StartCluster(std::uint64_t time_ms) {
  if (cluster_open_ && !CloseCluster()) return false;
  // Cue and seek positions are counted from the start of the Segment's data, not from the start of
  // the file.
  const std::uint64_t position = sink_->Size() - segment_data_start_;
  scratch_.clear();
  ebml::AppendId(scratch_, kCluster);
  // The size field comes right after the 4-byte Cluster ID, at the sink's current end plus those 4
  // bytes.
  const std::uint64_t sizeOffset = sink_->Size() + scratch_.size();
  scratch_.insert(scratch_.end(), std::begin(ebml::kUnknownSize), std::end(ebml::kUnknownSize));
  ebml::AppendUint(scratch_, kTimestamp, time_ms);
  if (!Append(scratch_)) return false;
  cluster_open_ = true;
  cluster_size_offset_ = sizeOffset;
  cluster_time_ms_ = time_ms;
  good_end_ = sink_->Size();
  // clusters_ counts from 0, and a cluster gets a cue point when its count is a multiple of
  // cue_stride_.
  if (clusters_++ % cue_stride_ == 0) AddCuePoint(time_ms, position);
  return true;
}

// cluster_open_ is cleared first, so a failed patch is not tried again. The size runs only to
// good_end_, so a half-written block is left outside the cluster.
bool MjpegMatroskaWriter::CloseCluster() {
  cluster_open_ = false;
  const std::uint64_t dataStart = cluster_size_offset_ + ebml::kPatchableSizeLength;
  return Patch(cluster_size_offset_, ebml::SizeField8(good_end_ - dataStart));
}

void MjpegMatroskaWriter::AddCuePoint(std::uint64_t time_ms, std::uint64_t cluster_position) {
  // For example, points at clusters 0, 1, 2, 3 shrink to 0 and 2, and the stride becomes 2. The
  // next point then lands on cluster 4, keeping the same spacing.
  if (cues_.size() == kMaxCuePoints) {
    // Keep every second point: seeking grows coarser, memory does not grow.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cues_.size(); i += 2) cues_[kept++] = cues_[i];
    cues_.resize(kept);
    cue_stride_ *= 2;
  }
  cues_.push_back({time_ms, cluster_position});
}

bool MjpegMatroskaWriter::AddFrame(std::span<const std::uint8_t> jpeg, std::chrono::milliseconds arrival,
                                   SinkError& error) {
  if (failed_ || finished_) {
    error = failed_ ? first_error_ : SinkError{0, "the recording is finished"};
    return false;
  }
  // The first frame's arrival is time zero, and any earlier arrival is clamped to 0.
  if (frames_ == 0) first_arrival_ = arrival;
  const auto time_ms =
      static_cast<std::uint64_t>(std::max(arrival - first_arrival_, std::chrono::milliseconds(0)).count());
  // Strictly increasing: players may drop a frame that shares its predecessor's time.
  const std::uint64_t time = frames_ == 0 ? 0 : std::max(time_ms, last_time_ms_ + 1);
  if (!cluster_open_ || time - cluster_time_ms_ >= static_cast<std::uint64_t>(kClusterSpan.count())) {
    if (!StartCluster(time)) {
      error = first_error_;
      return false;
    }
  }
  const auto relative = static_cast<std::uint16_t>(time - cluster_time_ms_);  // below kClusterSpan
  scratch_.clear();
  ebml::AppendId(scratch_, kSimpleBlock);
  // The 4 extra bytes are the track number, a 2-byte relative time and a flags byte.
  ebml::AppendSize(scratch_, 4 + jpeg.size());
  scratch_.push_back(0x80 | kTrack);  // the track number as a 1-byte size field
  // The relative time is big-endian, so 300 ms is written as 0x01 0x2C.
  scratch_.push_back(static_cast<std::uint8_t>(relative >> 8));
  scratch_.push_back(static_cast<std::uint8_t>(relative));
  scratch_.push_back(0x80);  // a key frame: every JPEG stands alone
  if (!Append(scratch_) || !Append(jpeg)) {
    error = first_error_;
    return false;
  }
  // good_end_ moves only after both the block header and the JPEG are written. A frame cut off
  // halfway is then removed by Finish's truncate.
  good_end_ = sink_->Size();
  // For frames at 0, 40 and 80 ms, last_interval_ms_ is 40, so DurationMs gives 120.
  if (frames_ > 0) last_interval_ms_ = time - last_time_ms_;
  last_time_ms_ = time;
  ++frames_;
  return true;
}

double MjpegMatroskaWriter::DurationMs() const {
  if (frames_ == 0) return 0;
  // The last frame shows as long as the one before it did.
  return static_cast<double>(last_time_ms_ + last_interval_ms_);
}

bool MjpegMatroskaWriter::WriteCuesAndSeekHead() {
  using namespace ebml;
  const std::uint64_t cuesPosition = sink_->Size() - segment_data_start_;
  Bytes points;
  for (const CuePoint& cue : cues_) {
    Bytes positions, point;
    AppendUint(positions, kCueTrack, kTrack);
    AppendUint(positions, kCueClusterPosition, cue.cluster_position);
    AppendUint(point, kCueTime, cue.time_ms);
    AppendMaster(point, kCueTrackPositions, positions);
    AppendMaster(points, kCuePoint, point);
  }
  Bytes cues;
  AppendMaster(cues, kCues, points);
  // Cues are skipped when there are no cue points. If writing them fails, failed_ is set,
  // good_end_ stays put, and Finish later truncates the partial Cues away.
  const bool withCues = !cues_.empty() && Append(cues);
  if (withCues) good_end_ = sink_->Size();

  Bytes entries;
  for (const Bytes& seek :
       {SeekEntry(kInfo, info_offset_ - segment_data_start_), SeekEntry(kTracks, tracks_offset_ - segment_data_start_)})
    entries.insert(entries.end(), seek.begin(), seek.end());
  if (withCues) {
    const Bytes seek = SeekEntry(kCues, cuesPosition);
    entries.insert(entries.end(), seek.begin(), seek.end());
  }
  Bytes seekHead;
  AppendMaster(seekHead, kSeekHead, entries);
  // Three entries fill 4+1+63 = 68 bytes, leaving a 12-byte Void. Without Cues, two entries fill
  // 47 bytes and leave 33.
  AppendVoid(seekHead, kSeekHeadRoom - seekHead.size());
  return Patch(seek_head_offset_, seekHead);
}

// A repeat call returns the earlier outcome. good_end_ is 0 only when Begin never wrote its
// header, and in that case nothing is patched.
bool MjpegMatroskaWriter::Finish(SinkError& error) {
  if (finished_ || !sink_) return !failed_;
  finished_ = true;
  SinkError ignored;
  if (good_end_ > 0) {
    // Complete the elements as far as they were written whole. A later error adds
    // nothing to the first one, which is what the user needs to know.
    if (cluster_open_) CloseCluster();
    if (!failed_) WriteCuesAndSeekHead();
    // The truncate comes before the two patches, so both land inside the part of the file that is
    // kept.
    if (failed_) sink_->Truncate(good_end_, ignored);
    ebml::Bytes duration;
    ebml::AppendFloat(duration, kDuration, DurationMs());
    Patch(duration_offset_, duration);
    // The real size replaces the unknown size, reaching only to the last complete element.
    Patch(segment_size_offset_, ebml::SizeField8(good_end_ - segment_data_start_));
  }
  SinkError closeError;
  // A close error is reported only when nothing failed before it.
  if (!sink_->Close(closeError) && !failed_) {
    first_error_ = closeError;
    failed_ = true;
  }
  if (failed_) error = first_error_;
  return !failed_;
}

}  // namespace pavorik
