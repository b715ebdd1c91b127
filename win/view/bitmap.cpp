/*
 * Holds a 32-bit top-down DIB section decoded from encoded picture bytes through WIC, keeping both
 * the GDI handle and a pointer to its pixels. The constructor throws a runtime_error naming the
 * step that failed. Glyph turns a picture with a key colour into premultiplied alpha, and Draw
 * blends the pixels onto a device context.
 */
#include "win/view/bitmap.h"

#include <stdexcept>
#include <utility>

#include "platform/wic_factory.h"

namespace pavorik {
namespace {

template <typename T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  // Returning the address of the held pointer lets a holder go straight into a WIC call's out
  // parameter.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

void Check(HRESULT result, const char* what) {
  if (FAILED(result)) throw std::runtime_error(std::string("Picture: ") + what + " failed");
}

}  // namespace

Bitmap::Bitmap(std::span<const std::uint8_t> bytes, Alpha alpha) {
  if (bytes.empty()) throw std::runtime_error("Picture: no bytes");
  IWICImagingFactory& factory = WicFactory();
  ComPtr<IWICStream> stream;
  Check(factory.CreateStream(&stream), "CreateStream");
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
        "InitializeFromMemory");
  ComPtr<IWICBitmapDecoder> decoder;
  Check(factory.CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder),
        "reading the picture");
  ComPtr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(0, &frame), "GetFrame");
  ComPtr<IWICFormatConverter> converter;
  Check(factory.CreateFormatConverter(&converter), "CreateFormatConverter");
  const GUID& format = alpha == Alpha::Premultiplied ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA;
  Check(converter->Initialize(frame.p, format, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom),
        "converting the picture");
  UINT width = 0, height = 0;
  Check(converter->GetSize(&width, &height), "GetSize");
  // Refusing sizes above 4096 also keeps width times height times four, at most 67,108,864, within
  // a UINT.
  if (width == 0 || height == 0 || width > 4096 || height > 4096) throw std::runtime_error("Picture: bad size");

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  handle_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!handle_) throw std::runtime_error("Picture: CreateDIBSection failed");
  bits_ = static_cast<std::uint32_t*>(bits);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  // 32-bit rows need no padding, so the stride is simply width times four.
  const HRESULT copied = converter->CopyPixels(nullptr, width * 4, width * height * 4, static_cast<BYTE*>(bits));
  if (FAILED(copied)) {
    // The handle is freed here because a constructor that throws runs no destructor.
    DeleteObject(handle_);
    handle_ = nullptr;
    Check(copied, "CopyPixels");
  }
}

Bitmap Bitmap::Glyph(std::span<const std::uint8_t> bytes) {
  Bitmap glyph(bytes, Alpha::Straight);
  // GDI may batch drawing, so it is flushed before the pixels are read and written directly.
  GdiFlush();
  const std::size_t count = static_cast<std::size_t>(glyph.width_) * static_cast<std::size_t>(glyph.height_);
  // Rows run top-down, so count minus width indexes the first pixel of the last row, the
  // bottom-left corner; its colour, alpha ignored, is the key made fully transparent.
  const std::uint32_t transparent = glyph.bits_[count - static_cast<std::size_t>(glyph.width_)] & 0xFFFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t& pixel = glyph.bits_[i];
    if ((pixel & 0xFFFFFF) == transparent) {
      pixel = 0;
      continue;
    }
    // Premultiplied for AlphaBlend.
    const std::uint32_t a = pixel >> 24;
    // For example, alpha 128 with red 200 gives 200 * 128 / 255 = 100.
    const std::uint32_t r = ((pixel >> 16) & 0xFF) * a / 255, g = ((pixel >> 8) & 0xFF) * a / 255,
                        b = (pixel & 0xFF) * a / 255;
    pixel = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return glyph;
}

// The source is left empty, so its destructor deletes nothing.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      bits_(std::exchange(other.bits_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    // The bitmap held so far is deleted before the other's is taken over.
    if (handle_) DeleteObject(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    bits_ = std::exchange(other.bits_, nullptr);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
  }
  return *this;
}

Bitmap::~Bitmap() {
  if (handle_) DeleteObject(handle_);
}

std::uint32_t Bitmap::Pixel(int x, int y) const {
  // Out-of-range coordinates and an empty bitmap read as 0; y = 0 is the top row.
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  GdiFlush();
  return bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Bitmap::Draw(HDC dc, int x, int y) const {
  if (!handle_) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, handle_);
  // With AC_SRC_ALPHA and a constant alpha of 255, each pixel blends by its own alpha, which
  // AlphaBlend takes as premultiplied.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, width_, height_, source, 0, 0, width_, height_, blend);
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace pavorik
