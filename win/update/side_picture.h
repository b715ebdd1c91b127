#pragma once
// The wizard's side picture (the camera-aperture emblem and the program's name), a PNG
// carried as the program's RCDATA resource WIZARD_SIDE.
#include <windows.h>

namespace pavorik {

// A 24-bit bitmap of the picture, which the caller deletes (a static control shows it without
// taking it over, as it has no alpha); nullptr when the program carries no such resource or it
// cannot be decoded.
HBITMAP LoadWizardSidePicture();

}  // namespace pavorik
