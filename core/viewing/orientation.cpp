/*
 * Turns, writes and reads a camera picture's orientation, and places a picture in a viewing area.
 * OrientedSize gives the turned picture's size, which FitInto then scales to fill the area with
 * its aspect kept and centres.
 */
#include "viewing/orientation.h"

#include <algorithm>
#include <sstream>

namespace pavorik {

Orientation Orientation::Rotated(int degrees_clockwise) const {
  // Brings the sum into 0..359, negative turns included: 0 plus -90 gives -90 % 360 = -90, plus
  // 360 is 270, and % 360 leaves 270.
  const int turned = ((rotation_degrees + degrees_clockwise) % 360 + 360) % 360;
  // Rounds down to a quarter turn, so 135 becomes 90 and the rotation stays one of 0, 90, 180 or
  // 270.
  return {turned / 90 * 90, mirrored};
}

std::string Orientation::ToText() const { return std::to_string(rotation_degrees) + (mirrored ? " mirrored" : ""); }

Orientation Orientation::FromText(const std::string& text) {
  std::istringstream in(text);
  int degrees = 0;
  std::string rest;
  // A missing number or anything other than 0, 90, 180 or 270 (such as "45" or "360") gives the
  // camera's own view.
  if (!(in >> degrees) || degrees % 90 != 0 || degrees < 0 || degrees >= 360) return {};
  in >> rest;
  // A second word other than "mirrored" makes the whole text unreadable; words after the second
  // are not read.
  if (!rest.empty() && rest != "mirrored") return {};
  return {degrees, rest == "mirrored"};
}

SizeI OrientedSize(SizeI picture, Orientation orientation) {
  return orientation.SwapsSides() ? SizeI{picture.height, picture.width} : picture;
}

RectI FitInto(SizeI area, SizeI picture) {
  if (area.width <= 0 || area.height <= 0 || picture.width <= 0 || picture.height <= 0) return {};
  // Compare the aspects in integers: area.w / area.h against picture.w / picture.h.
  const long long wide = static_cast<long long>(area.width) * picture.height;
  const long long tall = static_cast<long long>(area.height) * picture.width;
  int width = area.width, height = area.height;
  // Area 1000x600 and picture 640x480 give wide 480000 > tall 384000, so the height fills and
  // width = (600*640 + 240) / 480 = 800, rounded to nearest by the added half divisor; equal
  // aspects take the else branch.
  if (wide > tall) {
    width =
        static_cast<int>((static_cast<long long>(area.height) * picture.width + picture.height / 2) / picture.height);
  } else {
    height =
        static_cast<int>((static_cast<long long>(area.width) * picture.height + picture.width / 2) / picture.width);
  }
  // A very thin picture still gets at least one pixel on each side.
  width = std::max(1, width);
  height = std::max(1, height);
  return {(area.width - width) / 2, (area.height - height) / 2, width, height};
}

}  // namespace pavorik
