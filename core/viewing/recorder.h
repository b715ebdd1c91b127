#pragma once
// A recording of one camera's frames. The window's thread hands each frame over with
// its arrival time and goes on at once; a writer thread of the recorder's own puts it
// into the file unchanged (MjpegMatroskaWriter). A frame of another size than the last
// one starts a new file, so that each file's track states its frames' true size. A
// failed write (a full disk, a folder that cannot be written) ends the recording with
// what was written kept playable, and is reported on the owner's thread.
//
// Memory: the frames waiting for the disk are bounded by kMaxQueuedBytes; their buffers
// are reused. A disk slower than the camera loses frames rather than memory.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "viewing/recording_sink.h"

namespace pavorik {

class MjpegMatroskaWriter;
class JpegHeaderReader;

class Recorder {
 public:
  static constexpr std::size_t kMaxQueuedBytes = 32u << 20;

  using SinkFactory = std::function<std::unique_ptr<RecordingSink>(const std::string& path, SinkError& error)>;
  struct Settings {
    std::string folder;                  // where the files go
    std::function<std::tm()> localTime;  // names the files; called on the writer thread
    SinkFactory createSink = &CreateFileSink;
  };
  // Owner thread: the recording ended by itself; message says why, for the user. It may
  // come after the recorder is gone (a failure while stopping), so it must not rely on
  // the recorder or its owner still being there.
  using FailureHandler = std::function<void(const std::string& message)>;

  // Starts the writer thread; the first file is made when the first frame comes.
  Recorder(std::shared_ptr<Dispatcher> dispatcher, Settings settings, FailureHandler onFailed);
  // Stops as Stop does.
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Owner thread. Copies the frame for the writer thread; arrival times never go back.
  void AddFrame(std::span<const std::uint8_t> jpeg, std::chrono::milliseconds arrival);
  // Owner thread. Writes every frame handed over, completes the file and ends the
  // writer thread; later frames are dropped. Returns once done; idempotent.
  void Stop();
  // Owner thread. Whether a write failed; later frames are dropped.
  bool Failed() const;

  // Counts, any thread.
  int FramesWritten() const;
  int FramesDropped() const;  // the disk did not keep up
  int FramesSkipped() const;  // no JPEG header to tell the size (not a picture)
  // The files begun so far, with their folder.
  std::vector<std::string> Files() const;

 private:
  struct QueuedFrame {
    std::vector<std::uint8_t> bytes;
    std::chrono::milliseconds arrival{0};
  };

  void Run();
  void Write(const QueuedFrame& frame);
  bool OpenFile(int width, int height);
  void CloseFile();
  void Fail(const SinkError& error);

  std::shared_ptr<Dispatcher> dispatcher_;
  Settings settings_;
  std::shared_ptr<const FailureHandler> on_failed_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QueuedFrame> queue_;
  std::vector<std::vector<std::uint8_t>> spare_buffers_;
  std::size_t queued_bytes_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  int written_ = 0;
  int dropped_ = 0;
  int skipped_ = 0;
  std::vector<std::string> files_;

  // Writer thread only.
  std::unique_ptr<JpegHeaderReader> header_;
  std::unique_ptr<MjpegMatroskaWriter> writer_;
  std::string file_;
  int width_ = 0;
  int height_ = 0;

  std::thread thread_;
};

// "YYYYMMDD_hhmmss_ESP32_CAM_recording.mkv", dated like a snapshot's name; a second
// file in the same second gets "_2", "_3"... before the extension.
std::string RecordingFileName(const std::tm& localTime, int number = 1);

}  // namespace pavorik
