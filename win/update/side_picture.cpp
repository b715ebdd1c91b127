/*
 * Decodes the PNG carried in the program's own resources into a 24-bit GDI bitmap through WIC.
 * Every failing step, from a missing resource to the pixel copy, ends in nullptr rather than an
 * error, and the Released holders free the WIC objects on each return.
 */
#include "win/update/side_picture.h"

#include <wincodec.h>

#include <system_error>

#include "platform/wic_factory.h"

namespace pavorik {
namespace {

// Releases a COM interface at the end of its scope.
template <class T>
struct Released {
  ~Released() {
    if (p) p->Release();
  }
  T* p = nullptr;
};

std::pair<const BYTE*, DWORD> ResourceBytes() {
  // A null module handle searches the running program file itself.
  const HRSRC found = FindResourceW(nullptr, L"WIZARD_SIDE", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {nullptr, 0};
  const HGLOBAL loaded = LoadResource(nullptr, found);
  // A missing or unlockable resource comes back as a null pointer, which the caller takes as no
  // picture.
  return {static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr), SizeofResource(nullptr, found)};
}

}  // namespace

HBITMAP LoadWizardSidePicture() {
  const auto [bytes, size] = ResourceBytes();
  if (!bytes) return nullptr;
  IWICImagingFactory* factory = nullptr;
  // A factory that cannot be made is one more reason for no picture rather than an exception
  // reaching the dialog.
  try {
    factory = &WicFactory();
  } catch (const std::system_error&) {
    return nullptr;
  }
  Released<IWICStream> stream;
  Released<IWICBitmapDecoder> decoder;
  Released<IWICBitmapFrameDecode> frame;
  Released<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  // WIC's stream takes a writable pointer, but here only the decoder reads through it. The holders
  // are destroyed in reverse order, so the converter goes before the frame, decoder and stream it
  // uses.
  if (FAILED(factory->CreateStream(&stream.p)) ||
      FAILED(stream.p->InitializeFromMemory(const_cast<BYTE*>(bytes), size)) ||
      FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder.p)) ||
      FAILED(decoder.p->GetFrame(0, &frame.p)) || FAILED(factory->CreateFormatConverter(&converter.p)) ||
      FAILED(converter.p->Initialize(frame.p, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
      FAILED(converter.p->GetSize(&width, &height)))
    return nullptr;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC writes rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bitmap) return nullptr;
  const UINT stride = (width * 3 + 3) & ~3u;  // a DIB's rows are whole 32-bit words
  // A width of 115, for example, gives 345 bytes padded to 348; the buffer handed to CopyPixels is
  // stride times height.
  if (FAILED(converter.p->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace pavorik
