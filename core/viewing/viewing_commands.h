#pragma once
// The viewer's own additions to the picture, as a window offers them: in the picture's
// context menu and as keyboard shortcuts. One table, so that every window lists the
// same items with the same keys.
#include <span>

namespace pavorik {

enum class ViewingCommand {
  ToggleRecording,
  ToggleStatistics,
  ToggleFitToWindow,
  ToggleFullScreen,
  LeaveFullScreen,
  RotateClockwise,
  RotateCounterClockwise,
  ToggleMirror,
};

struct ViewingMenuItem {
  ViewingCommand command;
  const char* text;      // the menu item
  const char* shortcut;  // in the portable form of key names, "Ctrl+R"
  bool checkable;
  bool separatorBefore;
};

// In menu order. Leaving full screen with Esc is a shortcut only.
std::span<const ViewingMenuItem> ViewingMenu();
inline constexpr const char* kLeaveFullScreenShortcut = "Esc";

}  // namespace pavorik
