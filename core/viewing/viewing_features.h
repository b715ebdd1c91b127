#pragma once
// The viewer's additions around the shown picture: recording the attached camera,
// live statistics, fit to window, full screen, and each camera's orientation. The
// window carries out what is shown (ViewingDisplay) and passes the user's commands
// here; the frames come from the display of the packet event (FrameObserver).
// Everything here runs on the window's thread; the recording's writing does not.
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "viewer/frame_observer.h"
#include "viewing/frame_statistics.h"
#include "viewing/orientation.h"
#include "viewing/recorder.h"
#include "viewing/socket_drops.h"
#include "viewing/viewing_commands.h"

namespace pavorik {

class OrientationStore;

// What the window shows of these features. Window thread.
class ViewingDisplay {
 public:
  virtual ~ViewingDisplay() = default;
  // The mark in the picture's corner while a recording runs.
  virtual void ShowRecordingMark(bool recording) = 0;
  // Lines drawn over the picture's corner; none hides them.
  virtual void ShowStatistics(const std::vector<std::string>& lines) = 0;
  // A message for the user over the picture (a recording that stopped); empty hides it.
  virtual void ShowNotice(const std::string& text) = 0;
  virtual void SetFitToWindow(bool fit) = 0;
  virtual void SetFullScreen(bool fullScreen) = 0;
  virtual void SetOrientation(Orientation orientation) = 0;
};

struct ViewingSettings {
  std::function<std::string()> recordingFolder;  // asked at each start of a recording
  std::function<std::tm()> localTime;            // names the recordings
  Recorder::SinkFactory createSink = &CreateFileSink;
  std::shared_ptr<OrientationStore> orientations;
  std::shared_ptr<DropCounter> drops;  // null: no lost count
  std::function<int()> videoPort;      // the port the frames arrive on
};

class ViewingFeatures final : public FrameObserver {
 public:
  static constexpr std::chrono::milliseconds kStatisticsPeriod{500};
  static constexpr std::chrono::milliseconds kNoticeTime{10'000};

  ViewingFeatures(std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<Clock> clock, ViewingDisplay& display,
                  ViewingSettings settings);
  ~ViewingFeatures() override;
  ViewingFeatures(const ViewingFeatures&) = delete;
  ViewingFeatures& operator=(const ViewingFeatures&) = delete;

  void Run(ViewingCommand command);
  // Whether a checkable menu item is on.
  bool Checked(ViewingCommand command) const;
  // Whether the command does anything now: turns need a camera's pictures on show.
  bool Enabled(ViewingCommand command) const;
  // The window goes away: a recording is completed, full screen left.
  void Close();

  bool Recording() const { return recorder_ != nullptr; }

  // --- FrameObserver ---
  void FrameShown(const ShownFrame& frame) override;
  void ServersStopped() override;
  void CameraPictureHidden() override;

 private:
  void StartRecording();
  void StopRecording();
  void RecordingFailed(const std::string& message);
  void ShowNotice(const std::string& text);
  void UpdateStatistics();
  void Turn(Orientation orientation);

  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<Clock> clock_;
  ViewingDisplay& display_;
  ViewingSettings settings_;
  std::unique_ptr<Timer> statistics_timer_;
  std::unique_ptr<Timer> notice_timer_;
  // Lets the recorder's late reports find out whether this is still there.
  std::shared_ptr<ViewingFeatures*> self_ = std::make_shared<ViewingFeatures*>(this);

  std::unique_ptr<Recorder> recorder_;
  std::string recording_camera_;
  FrameStatistics statistics_;
  bool statistics_shown_ = false;
  bool fit_ = false;
  bool full_screen_ = false;
  std::string camera_;  // whose orientation is shown
  Orientation orientation_;
};

}  // namespace pavorik
