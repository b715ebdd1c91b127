/*
 * Carries out the viewer's commands and feeds it the shown frames. Run toggles recording,
 * statistics, fit and full screen, and turns or mirrors the picture, through the display.
 * FrameShown updates statistics, loads a new camera's stored orientation and hands frames to the
 * Recorder. Two dispatcher timers refresh statistics and clear notices. A recorder's failure comes
 * back through the dispatcher into RecordingFailed.
 */
#include "viewing/viewing_features.h"

#include <filesystem>

#include "platform/utf8_path.h"
#include "viewing/orientation_store.h"

namespace pavorik {

ViewingFeatures::ViewingFeatures(std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<Clock> clock,
                                 ViewingDisplay& display, ViewingSettings settings)
    : dispatcher_(std::move(dispatcher)),
      clock_(std::move(clock)),
      display_(display),
      settings_(std::move(settings)),
      statistics_timer_(dispatcher_->CreateTimer()),
      notice_timer_(dispatcher_->CreateTimer()) {
  statistics_timer_->SetInterval(kStatisticsPeriod);
  statistics_timer_->OnTimer = [this] { UpdateStatistics(); };
  notice_timer_->SetInterval(kNoticeTime);
  // The notice timer clears the notice after kNoticeTime; ShowNotice with empty text also turns
  // the timer off.
  notice_timer_->OnTimer = [this] { ShowNotice(""); };
}

ViewingFeatures::~ViewingFeatures() { Close(); }

void ViewingFeatures::Run(ViewingCommand command) {
  // A disabled command does nothing, whether it comes from the menu or a shortcut.
  if (!Enabled(command)) return;
  switch (command) {
    case ViewingCommand::ToggleRecording:
      if (recorder_)
        StopRecording();
      else
        StartRecording();
      break;
    case ViewingCommand::ToggleStatistics:
      statistics_shown_ = !statistics_shown_;
      statistics_timer_->SetEnabled(statistics_shown_);
      if (statistics_shown_)
        UpdateStatistics();
      else
        display_.ShowStatistics({});
      break;
    case ViewingCommand::ToggleFitToWindow:
      fit_ = !fit_;
      display_.SetFitToWindow(fit_);
      break;
    case ViewingCommand::ToggleFullScreen:
    case ViewingCommand::LeaveFullScreen:
      // Esc only leaves full screen and never enters it.
      if (command == ViewingCommand::LeaveFullScreen && !full_screen_) break;
      full_screen_ = !full_screen_;
      display_.SetFullScreen(full_screen_);
      break;
    case ViewingCommand::RotateClockwise: Turn(orientation_.Rotated(90)); break;
    case ViewingCommand::RotateCounterClockwise: Turn(orientation_.Rotated(-90)); break;
    case ViewingCommand::ToggleMirror: Turn(orientation_.WithMirror(!orientation_.mirrored)); break;
  }
}

bool ViewingFeatures::Enabled(ViewingCommand command) const {
  switch (command) {
    case ViewingCommand::RotateClockwise:
    case ViewingCommand::RotateCounterClockwise:
    // A turn is saved under the current camera, so it needs a camera being shown.
    case ViewingCommand::ToggleMirror: return !camera_.empty();
    default: return true;
  }
}

bool ViewingFeatures::Checked(ViewingCommand command) const {
  switch (command) {
    case ViewingCommand::ToggleRecording: return recorder_ != nullptr;
    case ViewingCommand::ToggleStatistics: return statistics_shown_;
    case ViewingCommand::ToggleFitToWindow: return fit_;
    case ViewingCommand::ToggleFullScreen: return full_screen_;
    case ViewingCommand::ToggleMirror: return orientation_.mirrored;
    default: return false;
  }
}

void ViewingFeatures::Close() {
  StopRecording();
  statistics_timer_->SetEnabled(false);
  notice_timer_->SetEnabled(false);
  // Closing always leaves the window out of full screen.
  if (full_screen_) {
    full_screen_ = false;
    display_.SetFullScreen(false);
  }
}

void ViewingFeatures::FrameShown(const ShownFrame& frame) {
  statistics_.FrameArrived(frame.bytes.size(), frame.damaged, frame.decodeTime);
  // The stored orientation is loaded only when the camera changes, and the display is told only
  // when it differs.
  if (frame.camera != camera_) {
    camera_ = frame.camera;
    const Orientation stored = settings_.orientations ? settings_.orientations->Load(camera_) : Orientation{};
    if (stored != orientation_) {
      orientation_ = stored;
      display_.SetOrientation(orientation_);
    }
  }
  if (!recorder_) return;
  // One camera a recording: another camera's pictures go into a file of their own.
  if (!recording_camera_.empty() && recording_camera_ != frame.camera) {
    StopRecording();
    StartRecording();
  }
  recording_camera_ = frame.camera;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.bytes.data());
  // A frame's arrival time is the clock's time when it is shown.
  recorder_->AddFrame({bytes, frame.bytes.size()}, clock_->Now());
}

void ViewingFeatures::ServersStopped() {
  StopRecording();
  CameraPictureHidden();
}

void ViewingFeatures::CameraPictureHidden() {
  // Turns belong to the camera's pictures, not to the window's own; the next frame
  // brings the camera's back.
  camera_.clear();
  // The display is told only when the picture was actually turned.
  if (orientation_.IsIdentity()) return;
  orientation_ = {};
  display_.SetOrientation(orientation_);
}

void ViewingFeatures::StartRecording() {
  ShowNotice("");
  Recorder::Settings settings{settings_.recordingFolder(), settings_.localTime, settings_.createSink};
  // The weak pointer lets a late failure reach this object only while self_ lives and still points
  // at it.
  auto onFailed = [self = std::weak_ptr<ViewingFeatures*>(self_)](const std::string& message) {
    if (const auto live = self.lock(); live && *live) (*live)->RecordingFailed(message);
  };
  recorder_ = std::make_unique<Recorder>(dispatcher_, std::move(settings), onFailed);
  recording_camera_.clear();
  display_.ShowRecordingMark(true);
}

void ViewingFeatures::StopRecording() {
  if (!recorder_) return;
  recorder_->Stop();
  // Read after Stop, once the writer thread has ended and every write is done.
  const bool failed = recorder_->Failed();
  const std::vector<std::string> files = recorder_->Files();
  recorder_.reset();
  display_.ShowRecordingMark(false);
  // A failure tells about itself.
  if (!failed && !files.empty()) ShowNotice("Recording saved: " + Utf8FromPath(PathFromUtf8(files.back()).filename()));
}

void ViewingFeatures::RecordingFailed(const std::string& message) {
  // A failure of the running recording ends it; one reported late, of a recording
  // already stopped, is only told.
  if (recorder_ && recorder_->Failed()) {
    recorder_->Stop();
    recorder_.reset();
    display_.ShowRecordingMark(false);
  }
  ShowNotice(message);
}

void ViewingFeatures::ShowNotice(const std::string& text) {
  display_.ShowNotice(text);
  notice_timer_->SetEnabled(!text.empty());
}

void ViewingFeatures::UpdateStatistics() {
  std::optional<std::uint64_t> lost;
  // Lost frames stay unknown without a drop counter or a video port.
  if (settings_.drops && settings_.videoPort) lost = settings_.drops->Drops(settings_.videoPort());
  display_.ShowStatistics(StatisticsLines(statistics_.Sample(clock_->Now(), lost)));
}

void ViewingFeatures::Turn(Orientation orientation) {
  orientation_ = orientation;
  display_.SetOrientation(orientation_);
  // The new orientation is saved under the camera now shown.
  if (settings_.orientations) settings_.orientations->Save(camera_, orientation_);
}

}  // namespace pavorik
