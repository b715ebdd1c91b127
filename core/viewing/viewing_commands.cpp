/*
 * Defines the single table of viewing menu items in menu order, each with its label, shortcut,
 * whether it shows a check and whether a separator comes before it.
 */
#include "viewing/viewing_commands.h"

namespace pavorik {

std::span<const ViewingMenuItem> ViewingMenu() {
  // Static, so the span returned points at storage that lives as long as the program;
  // LeaveFullScreen has no entry.
  static constexpr ViewingMenuItem kItems[] = {
      {ViewingCommand::ToggleRecording, "Record", "Ctrl+R", true, false},
      {ViewingCommand::ToggleStatistics, "Live statistics", "Ctrl+I", true, false},
      {ViewingCommand::ToggleFitToWindow, "Fit to window", "Ctrl+0", true, true},
      {ViewingCommand::ToggleFullScreen, "Full screen", "F11", true, false},
      {ViewingCommand::RotateClockwise, "Rotate right", "Ctrl+Right", false, true},
      {ViewingCommand::RotateCounterClockwise, "Rotate left", "Ctrl+Left", false, false},
      {ViewingCommand::ToggleMirror, "Mirror", "Ctrl+M", true, false},
  };
  return kItems;
}

}  // namespace pavorik
