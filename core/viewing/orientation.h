#pragma once
// How the picture of a camera is turned for the viewer: a camera mounted sideways or
// upside down, or seen in a mirror. Only the shown picture turns; snapshots and
// recordings keep the camera's own bytes.
#include <string>

namespace pavorik {

struct Orientation {
  int rotation_degrees = 0;  // clockwise: 0, 90, 180 or 270, applied after the mirror
  bool mirrored = false;     // left and right swapped

  bool operator==(const Orientation&) const = default;
  bool IsIdentity() const { return rotation_degrees == 0 && !mirrored; }
  bool SwapsSides() const { return rotation_degrees == 90 || rotation_degrees == 270; }
  Orientation Rotated(int degrees_clockwise) const;
  Orientation WithMirror(bool on) const { return {rotation_degrees, on}; }

  // "90" or "90 mirrored"; anything unreadable is the camera's own view.
  std::string ToText() const;
  static Orientation FromText(const std::string& text);
};

struct SizeI {
  int width = 0;
  int height = 0;
  bool operator==(const SizeI&) const = default;
};
struct RectI {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const RectI&) const = default;
};

// The picture's size once turned.
SizeI OrientedSize(SizeI picture, Orientation orientation);
// Where a picture of that size goes in the area, scaled to fill it with its aspect
// kept, centred; an empty rectangle when either is empty.
RectI FitInto(SizeI area, SizeI picture);

}  // namespace pavorik
