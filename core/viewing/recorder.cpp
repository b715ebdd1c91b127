/*
 * Records one camera's JPEG frames on a writer thread. AddFrame copies each frame into a
 * byte-bounded queue under mutex_. Run takes frames one at a time, and Write reads each frame's
 * size and opens a new file when the size changes. Fail finishes the file with what was written
 * whole, marks the recording failed once and posts the message to the owner's thread. Stop wakes
 * the thread and joins it only after the queue is drained and the file closed.
 */
#include "viewing/recorder.h"

#include <cerrno>
#include <filesystem>

#include "platform/utf8_path.h"
#include "viewer/frame_texts.h"
#include "viewing/jpeg_header.h"
#include "viewing/matroska_writer.h"

namespace pavorik {
namespace {

// Numbered names tried in one folder and second before giving up.
constexpr int kMaxNamesTried = 100;

}  // namespace

std::string RecordingFileName(const std::tm& localTime, int number) {
  std::string name = SnapshotFileName(localTime);
  const std::string snapshotEnd = "_snapshot.png";
  // Cuts off as many characters as "_snapshot.png" has, keeping the date part; number 2 then gives
  // "..._recording_2.mkv".
  name.resize(name.size() - snapshotEnd.size());
  name += "_recording";
  if (number > 1) name += "_" + std::to_string(number);
  return name + ".mkv";
}

// thread_ is the last member, so the thread starts only once every other member is built; the
// handler is shared so a posted failure can outlive the recorder.
Recorder::Recorder(std::shared_ptr<Dispatcher> dispatcher, Settings settings, FailureHandler onFailed)
    : dispatcher_(std::move(dispatcher)),
      settings_(std::move(settings)),
      on_failed_(std::make_shared<FailureHandler>(std::move(onFailed))),
      header_(std::make_unique<JpegHeaderReader>()),
      thread_([this] { Run(); }) {}

Recorder::~Recorder() { Stop(); }

void Recorder::Stop() {
  // After a first Stop the thread is no longer joinable, so later calls return at once.
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Recorder::AddFrame(std::span<const std::uint8_t> jpeg, std::chrono::milliseconds arrival) {
  {
    std::lock_guard lock(mutex_);
    if (failed_ || stopping_) return;
    // With 31 MiB queued, a 2 MiB frame would pass the 32 MiB bound and is dropped and counted
    // instead of queued.
    if (queued_bytes_ + jpeg.size() > kMaxQueuedBytes) {
      ++dropped_;
      return;
    }
    QueuedFrame frame;
    // A spare buffer keeps its capacity, so assign usually needs no new allocation.
    if (!spare_buffers_.empty()) {
      frame.bytes = std::move(spare_buffers_.back());
      spare_buffers_.pop_back();
    }
    frame.bytes.assign(jpeg.begin(), jpeg.end());
    frame.arrival = arrival;
    queued_bytes_ += jpeg.size();
    queue_.push_back(std::move(frame));
  }
  wake_.notify_one();
}

bool Recorder::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

int Recorder::FramesWritten() const {
  std::lock_guard lock(mutex_);
  return written_;
}

int Recorder::FramesDropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

int Recorder::FramesSkipped() const {
  std::lock_guard lock(mutex_);
  return skipped_;
}

std::vector<std::string> Recorder::Files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

void Recorder::Run() {
  for (;;) {
    QueuedFrame frame;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The queue is empty here only when stopping, so every frame queued before Stop is still
      // written.
      if (queue_.empty()) break;
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    Write(frame);
    std::lock_guard lock(mutex_);
    // The frame counts against the bound until it is written, not only while it waits.
    queued_bytes_ -= frame.bytes.size();
    spare_buffers_.push_back(std::move(frame.bytes));
  }
  CloseFile();
}

void Recorder::Write(const QueuedFrame& frame) {
  // After a failure the remaining frames are only released, never written.
  if (Failed()) return;
  const std::optional<FrameSize> size = header_->Read(frame.bytes);
  if (!size) {
    std::lock_guard lock(mutex_);
    ++skipped_;
    return;
  }
  // A first frame, or one of another size (640x480 then 800x600), closes the current file and
  // starts a new one.
  if (!writer_ || size->width != width_ || size->height != height_) {
    CloseFile();
    // Closing can itself fail, so the state is checked again before opening.
    if (Failed() || !OpenFile(size->width, size->height)) return;
  }
  SinkError error;
  if (!writer_->AddFrame(frame.bytes, frame.arrival, error)) {
    Fail(error);
    return;
  }
  std::lock_guard lock(mutex_);
  ++written_;
}

bool Recorder::OpenFile(int width, int height) {
  const std::tm now = settings_.localTime();
  // The folder may not exist yet (a pictures folder's subfolder); a folder that cannot
  // be made shows as the file's failure below.
  std::error_code ignored;
  std::filesystem::create_directories(PathFromUtf8(settings_.folder), ignored);
  SinkError error;
  std::unique_ptr<RecordingSink> sink;
  std::string path;
  for (int number = 1; number <= kMaxNamesTried && !sink; ++number) {
    path = Utf8FromPath(PathFromUtf8(settings_.folder) / RecordingFileName(now, number));
    error = {};
    sink = settings_.createSink(path, error);
    // Only an existing file moves on to the next number; any other error stops the search.
    if (!sink && error.code != EEXIST) break;
  }
  if (!sink) {
    // The last name tried goes into the failure message.
    file_ = path;
    Fail(error);
    return false;
  }
  writer_ = std::make_unique<MjpegMatroskaWriter>(std::move(sink));
  file_ = path;
  width_ = width;
  height_ = height;
  {
    std::lock_guard lock(mutex_);
    // Listed before Begin, so a file whose header failed is still among Files().
    files_.push_back(path);
  }
  if (!writer_->Begin(width, height, error)) {
    Fail(error);
    return false;
  }
  return true;
}

void Recorder::CloseFile() {
  if (!writer_) return;
  SinkError error;
  const bool finished = writer_->Finish(error);
  writer_.reset();
  // A failure already reported keeps its own message.
  if (!finished && !Failed()) Fail(error);
}

void Recorder::Fail(const SinkError& error) {
  if (writer_) {
    SinkError ignored;
    // The error of this Finish is dropped; the first error is the one reported.
    writer_->Finish(ignored);  // keeps what was written whole
    writer_.reset();
  }
  {
    std::lock_guard lock(mutex_);
    // Only the first failure is reported.
    if (failed_) return;
    failed_ = true;
  }
  const std::string name = Utf8FromPath(PathFromUtf8(file_).filename());
  const std::string message = "Recording stopped: " + error.text + " (" + name + ")";
  // The handler runs on the owner's thread and holds its own copy of the shared handler, not the
  // recorder.
  dispatcher_->Post([handler = on_failed_, message] {
    if (*handler) (*handler)(message);
  });
}

}  // namespace pavorik
