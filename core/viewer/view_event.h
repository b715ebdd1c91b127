#pragma once
// What a control of the main window reports to the window's logic.
namespace pavorik {

enum class ViewEvent { Click, DblClick, Change, Resize };

}  // namespace pavorik
