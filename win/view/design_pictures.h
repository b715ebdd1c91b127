#pragma once
// The window's design pictures (banners, start glyphs, camera marks), compiled into the
// program as PNG bytes.
#include <cstdint>
#include <span>

namespace pavorik {

// The bytes of the named picture ("imgHeader1", "glyph_snapshot", "mark_live", ...);
// empty for an unknown name.
std::span<const std::uint8_t> DesignPictureBytes(const char* name);

}  // namespace pavorik
