#pragma once
// The wizard's side picture (the camera-aperture emblem and the program's name), a PNG
// carried as the program's RCDATA resource WIZARD_SIDE.
#include <windows.h>

namespace pavorik {

// A bitmap of the picture (32 bits per pixel, no alpha) that the caller deletes; nullptr when the program
// carries no such resource or it cannot be decoded.
HBITMAP LoadWizardSidePicture();

}  // namespace pavorik
