/*
 * Renders one simulated camera frame into an RgbImage in three stages. First comes a base picture:
 * colour bars, a scaled source picture, or a generated moving scene. Next comes a caption box
 * drawn with a built-in 5x7 font. Last, the picture settings are applied as per-channel lookup
 * tables plus per-pixel passes. Between calls the renderer keeps scratch buffers and caches: the
 * diagonal band row, the source column map keyed on the source and frame widths, and the lookup
 * tables keyed on the last PictureSettings. Repeated frames with unchanged sizes and settings
 * therefore rebuild none of them.
 */
#include "camsim/scene.h"

#include <algorithm>
#include <cstring>

namespace pavorik::camsim {
namespace {

// 5x7 glyphs, one byte a row, bit 4 the leftmost pixel.
struct Glyph {
  char ch;
  std::array<std::uint8_t, 7> rows;
};

constexpr std::array<Glyph, 15> kFont{{
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},
    {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},
    {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},
    {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}},
    {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},
    {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},
    {'#', {0x0a, 0x0a, 0x1f, 0x0a, 0x1f, 0x0a, 0x0a}},
    {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
}};

// Linear scan of the font; a character not in it gets nullptr, and DrawCaption then leaves that
// cell blank but still advances past it.
const Glyph* FindGlyph(char ch) {
  for (const Glyph& g : kFont) {
    if (g.ch == ch) return &g;
  }
  return nullptr;
}

// Saturates to 0..255 before narrowing, so out-of-range results from the filters never wrap: -12
// becomes 0 and 300 becomes 255.
std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// A colour of its own for each camera, so that two cameras' scenes look different.
std::array<int, 3> CameraColour(const std::string& address) {
  // Folds each address byte into the hash (xor, then multiply), so the same address always gives
  // the same colour. The 0x9f mask keeps each channel's part in 0..159, so every channel lands in
  // 96..255 and no camera's colour is near black.
  std::uint32_t hash = 2166136261u;
  for (char ch : address) hash = (hash ^ static_cast<std::uint8_t>(ch)) * 16777619u;
  return {96 + static_cast<int>(hash & 0x9f), 96 + static_cast<int>((hash >> 8) & 0x9f),
          96 + static_cast<int>((hash >> 16) & 0x9f)};
}

void FillRect(RgbImage& out, int x0, int y0, int w, int h, const std::array<std::uint8_t, 3>& rgb) {
  // The far edges are taken before x0 and y0 are raised to 0, so a rectangle at x0 = -5 with w =
  // 10 covers columns 0..4. A rectangle clipped to nothing leaves the loops empty.
  const int x1 = std::min(out.width, x0 + w);
  const int y1 = std::min(out.height, y0 + h);
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* p = out.Pixel(x0, y);
    for (int x = x0; x < x1; ++x, p += 3) {
      p[0] = rgb[0];
      p[1] = rgb[1];
      p[2] = rgb[2];
    }
  }
}

// Position on a path that goes 0..span and back, for things that bounce.
int PingPong(std::uint64_t step, int span) {
  // A zero or negative span would make the modulo below divide by zero, so such a path stays at 0.
  if (span <= 0) return 0;
  const auto period = static_cast<std::uint64_t>(span) * 2;
  const auto at = static_cast<int>(step % period);
  // Example with span 255: step 300 gives at = 300 % 510 = 300, past the span, so the position is
  // 510 - 300 = 210 on the way back.
  return at <= span ? at : 2 * span - at;
}

}  // namespace

std::array<std::string, 3> SceneRenderer::CaptionLines(const FrameInfo& info) {
  char counter[32];
  // Zero-padded to six digits, so counter 42 prints as #000042; larger counts simply widen the
  // line.
  std::snprintf(counter, sizeof counter, "#%06llu", static_cast<unsigned long long>(info.counter));
  return {info.address, counter, info.time_text};
}

void SceneRenderer::Render(const PictureSettings& settings, const FrameInfo& info, const RgbImage* source,
                           RgbImage& out) {
  const FrameSize size = settings.Size();
  // Resized on every call, so the frame always follows the current resolution index.
  out.Resize(size.width, size.height);
  if (settings.colorbars) {
    DrawColorBars(out);
  } else if (source && source->width > 0 && source->height > 0) {
    DrawSource(*source, out);
  } else {
    DrawScene(info, out);
  }
  // The caption is drawn before the settings, so white balance, saturation, sharpness and mirror
  // act on the caption too; mirror flips its text.
  DrawCaption(info, out);
  ApplySettings(settings, out);
}

void SceneRenderer::DrawScene(const FrameInfo& info, RgbImage& out) {
  const int w = out.width;
  const int h = out.height;
  const auto base = CameraColour(info.address);
  // Diagonal colour bands that move with the frame counter: one band of w + h pixels,
  // each row a window of it shifted by one pixel.
  const std::size_t wide = static_cast<std::size_t>(w + h);
  // Sized by the current frame and reused between frames, so no allocation happens while the size
  // stays.
  wide_row_.resize(wide * 3);
  const std::uint64_t shift = info.counter * 6;
  for (std::size_t i = 0; i < wide; ++i) {
    // Each band entry's level bounces 0..255..0 along the band, and the start advances 6 per frame
    // so the bands drift. Example, counter 10: shift 60, entry 100 gives PingPong(260, 255) = 250.
    const int level = PingPong(i * 2 + shift, 255);
    // Scales the camera colour by (90 + level) / 345, from 90/345 of it at level 0 up to the full
    // colour at level 255.
    for (int c = 0; c < 3; ++c) wide_row_[i * 3 + c] = Clamp(base[c] * (90 + level) / 345);
  }
  for (int y = 0; y < h; ++y) {
    // Row y copies w pixels starting h - 1 - y entries into the band, so neighbouring rows are
    // offset by one pixel and form diagonals. The top row's window ends at entry h - 1 + w, which
    // the band's w + h length keeps inside it.
    std::memcpy(out.Pixel(0, y), wide_row_.data() + static_cast<std::size_t>(h - 1 - y) * 3,
                static_cast<std::size_t>(w) * 3);
  }
  // A bouncing square in the complementary colour, with a dark frame.
  const int side = h / 4;
  // Different steps for x and y (7 and 5 per frame) keep the square off a fixed diagonal. PingPong
  // keeps its corner within 0..w-side and 0..h-side, so the square stays fully on screen.
  const int x = PingPong(info.counter * 7, w - side);
  const int y = PingPong(info.counter * 5, h - side);
  FillRect(out, x, y, side, side, {20, 20, 20});
  // The inner square is inset by a tenth of the side on every edge, leaving the dark border, and
  // takes each channel's complement of the camera colour.
  FillRect(out, x + side / 10, y + side / 10, side - side / 5, side - side / 5,
           {Clamp(255 - base[0]), Clamp(255 - base[1]), Clamp(255 - base[2])});
}

void SceneRenderer::DrawSource(const RgbImage& source, RgbImage& out) {
  // Nearest-neighbour scaling; the column map is kept while the sizes stay.
  if (source_x_from_ != source.width || source_x_to_ != out.width) {
    source_x_.resize(static_cast<std::size_t>(out.width));
    for (int x = 0; x < out.width; ++x) {
      // Widened to long long so x * width cannot overflow int. A 1600-wide source into an 800-wide
      // frame maps column x to 2x.
      source_x_[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * source.width / out.width);
    }
    source_x_from_ = source.width;
    source_x_to_ = out.width;
  }
  for (int y = 0; y < out.height; ++y) {
    // Rows use the same mapping computed per row; since y < out.height, sy always stays below
    // source.height.
    const int sy = static_cast<int>(static_cast<long long>(y) * source.height / out.height);
    const std::uint8_t* row = source.Pixel(0, sy);
    std::uint8_t* p = out.Pixel(0, y);
    for (int x = 0; x < out.width; ++x, p += 3) {
      std::memcpy(p, row + static_cast<std::size_t>(source_x_[static_cast<std::size_t>(x)]) * 3, 3);
    }
  }
}

void SceneRenderer::DrawColorBars(RgbImage& out) {
  for (int bar = 0; bar < 8; ++bar) {
    // Integer fractions of the width make each bar start where the previous one ends, so the eight
    // bars tile the row without gaps.
    const int x0 = bar * out.width / 8;
    const int x1 = (bar + 1) * out.width / 8;
    FillRect(out, x0, 0, x1 - x0, out.height, kColorBars[static_cast<std::size_t>(bar)]);
  }
}

void SceneRenderer::DrawCaption(const FrameInfo& info, RgbImage& out) {
  const auto lines = CaptionLines(info);
  // The glyph scale grows with frame height but is at least 2: 320 rows give 2, 480 and 600 give
  // 3, 720 and 768 give 4.
  const int scale = std::max(2, out.height / 160);
  // A cell is 6 x 9 glyph pixels: the 5 x 7 glyph plus one spacing column and two spacing rows.
  const int cell_w = 6 * scale;
  const int cell_h = 9 * scale;
  std::size_t longest = 0;
  for (const auto& line : lines) longest = std::max(longest, line.size());
  const int margin = 2 * scale;
  // The box fits the longest line plus a margin on each side. At scale 3 the margin is 6, so a
  // 12-character line gives 12 * 18 + 12 = 228 pixels.
  const int box_w = static_cast<int>(longest) * cell_w + 2 * margin;
  const int box_h = static_cast<int>(lines.size()) * cell_h + 2 * margin;
  FillRect(out, margin, margin, box_w, box_h, {16, 16, 16});
  for (std::size_t l = 0; l < lines.size(); ++l) {
    // Text starts one margin inside the box, which itself starts one margin from the corner.
    int x = 2 * margin;
    const int y = 2 * margin + static_cast<int>(l) * cell_h;
    for (char ch : lines[l]) {
      if (const Glyph* g = FindGlyph(ch)) {
        for (int row = 0; row < 7; ++row) {
          for (int col = 0; col < 5; ++col) {
            // Bit 4 is the leftmost column, so 0x10 >> col tests the columns left to right; each
            // lit bit fills a scale x scale block.
            if (g->rows[static_cast<std::size_t>(row)] & (0x10 >> col)) {
              FillRect(out, x + col * scale, y + row * scale, scale, scale, {240, 240, 240});
            }
          }
        }
      }
      x += cell_w;
    }
  }
}

void SceneRenderer::BuildTables(const PictureSettings& s) {
  // White balance gains in percent for red, green, blue.
  static constexpr std::array<std::array<int, 3>, 5> kGains{{
      {100, 100, 100},  // auto
      {110, 100, 85},   // sunny
      {120, 100, 75},   // cloudy
      {88, 100, 118},   // office
      {125, 95, 65},    // home
  }};
  // The enum values 0..4 pick the gain rows in the order they are listed.
  const auto& gain = kGains[static_cast<std::size_t>(s.white_balance)];
  // Steps of -2..2 give contrast from 50 to 150 percent and a brightness offset from -44 to 44.
  const int contrast = 100 + 25 * s.contrast;  // percent around mid grey
  const int brightness = 22 * s.brightness;
  tables_identity_ = true;
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) {
      int out = v * gain[static_cast<std::size_t>(c)] / 100;
      out = (out - 128) * contrast / 100 + 128 + brightness;
      // Example with contrast 1, brightness 1 and auto gains: v = 200 gives 72 * 125 / 100 + 128 +
      // 22 = 240. Flash then gives 240 * 5 / 4 + 48 = 348, clamped to 255.
      if (s.flash) out = out * 5 / 4 + 48;
      const std::uint8_t clamped = Clamp(out);
      tables_[static_cast<std::size_t>(c)][static_cast<std::size_t>(v)] = clamped;
      // The flag stays true only if every entry of all three tables maps v to itself, as with the
      // default settings; ApplySettings then skips the lookup pass.
      if (clamped != v) tables_identity_ = false;
    }
  }
  // The whole settings value is stored, so a change to any field, even one the tables ignore such
  // as mirror, triggers a rebuild.
  tables_for_ = s;
  tables_valid_ = true;
}

void SceneRenderer::ApplySettings(const PictureSettings& s, RgbImage& out) {
  if (!tables_valid_ || tables_for_ != s) BuildTables(s);
  const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
  std::uint8_t* px = out.pixels.data();

  if (!tables_identity_) {
    for (std::size_t i = 0; i < count; ++i, px += 3) {
      px[0] = tables_[0][px[0]];
      px[1] = tables_[1][px[1]];
      px[2] = tables_[2][px[2]];
    }
    // Each pass advances px, so it is reset before the next pass.
    px = out.pixels.data();
  }

  // Saturation and grayscale scale each pixel's distance from its luma.
  const int saturation = s.grayscale ? 0 : 256 + 100 * s.saturation;
  if (saturation != 256) {
    for (std::size_t i = 0; i < count; ++i, px += 3) {
      // The weights 77 + 150 + 29 sum to 256, so the shift by 8 gives a weighted average in
      // 0..255.
      const int luma = (77 * px[0] + 150 * px[1] + 29 * px[2]) >> 8;
      for (int c = 0; c < 3; ++c) px[c] = Clamp(luma + (px[c] - luma) * saturation / 256);
    }
    px = out.pixels.data();
  }

  // Sharpness: a horizontal three-tap filter, softening below 0 and crisping above.
  if (s.sharpness != 0) {
    const std::size_t row_bytes = static_cast<std::size_t>(out.width) * 3;
    row_.resize(row_bytes);
    const int amount = s.sharpness > 0 ? 40 * s.sharpness : 30 * -s.sharpness;  // percent
    for (int y = 0; y < out.height; ++y) {
      std::uint8_t* row = out.Pixel(0, y);
      // The row is copied first, so every tap reads unfiltered neighbours rather than values
      // already changed in this row.
      std::memcpy(row_.data(), row, row_bytes);
      // i counts bytes, and offsets of 3 reach the same channel in the neighbouring pixels; the
      // first and last pixel of each row are not filtered.
      for (std::size_t i = 3; i + 3 < row_bytes; ++i) {
        const int centre = row_[i];
        const int around = row_[i - 3] + row_[i + 3];
        const int detail = 2 * centre - around;  // twice the deviation from the neighbours' mean
        // Example: centre 100 between two 80s gives detail 40. Sharpness 2 (amount 80) gives 100 +
        // 40 * 80 / 200 = 116; sharpness -2 (amount 60) gives 100 - 40 * 60 / 400 = 94.
        row[i] = s.sharpness > 0 ? Clamp(centre + detail * amount / 200) : Clamp(centre - detail * amount / 400);
      }
    }
  }

  if (s.mirror) {
    for (int y = 0; y < out.height; ++y) {
      std::uint8_t* left = out.Pixel(0, y);
      std::uint8_t* right = out.Pixel(out.width - 1, y);
      // Swaps pixels from both ends until the pointers meet; with an odd width the middle pixel
      // stays in place.
      for (; left < right; left += 3, right -= 3) {
        std::swap(left[0], right[0]);
        std::swap(left[1], right[1]);
        std::swap(left[2], right[2]);
      }
    }
  }
}

}  // namespace pavorik::camsim
