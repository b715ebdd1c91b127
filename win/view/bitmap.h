#pragma once
// A 32-bit picture in a GDI DIB section, decoded from PNG or BMP bytes by the Windows
// Imaging Component, drawn with its alpha.
#include <windows.h>

#include <cstdint>
#include <span>

namespace pavorik {

class Bitmap {
 public:
  enum class Alpha { Premultiplied, Straight };

  Bitmap() = default;
  // Throws std::runtime_error for bytes that are no picture.
  Bitmap(std::span<const std::uint8_t> bytes, Alpha alpha = Alpha::Premultiplied);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap();

  // A speed button's glyph: the colour of the bottom-left pixel is transparent.
  static Bitmap Glyph(std::span<const std::uint8_t> bytes);

  HBITMAP Handle() const { return handle_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return handle_ == nullptr; }
  // The pixel at x, y as 0xAARRGGBB.
  std::uint32_t Pixel(int x, int y) const;
  // Blends the picture onto dc with its top-left corner at x, y (premultiplied only).
  void Draw(HDC dc, int x, int y) const;

 private:
  HBITMAP handle_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace pavorik
