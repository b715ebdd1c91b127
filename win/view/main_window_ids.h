#pragma once
// The control IDs of the main window's child windows: unique in the whole window, so
// that a notification names its control wherever the control sits.
#include "viewer/view.h"

namespace pavorik {

inline constexpr int kFirstControlId = 1000;

inline int IdOf(Control c) { return kFirstControlId + static_cast<int>(c); }

}  // namespace pavorik
