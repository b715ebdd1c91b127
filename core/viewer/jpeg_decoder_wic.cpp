// The decoder on Windows: the Windows Imaging Component decodes, after our own reading
// of the header has applied the limits and refused what WIC would read differently
// from libjpeg-turbo or not at all.
#include <wrl/client.h>

#include <cstdio>
#include <string>

#include "platform/wic_factory.h"
#include "viewer/jpeg_decoder.h"
#include "viewer/jpeg_markers.h"

namespace pavorik {
namespace {

using Microsoft::WRL::ComPtr;

std::string HexCode(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// Why a header's kind of picture cannot be shown, or empty. Only baseline, extended and
// progressive Huffman-coded frames of 8 bits in grey or three colours are shown, as on
// Linux; four-colour (CMYK, YCCK) frames are refused before the picture takes their size.
std::string KindRefusal(const JpegFrameHeader& header) {
  if (header.frameMarker != 0xC0 && header.frameMarker != 0xC1 && header.frameMarker != 0xC2) {
    char text[64];
    std::snprintf(text, sizeof text, "JPEG process SOF%X cannot be shown", header.frameMarker & 0x0F);
    return text;
  }
  if (header.precision != 8) return "JPEG of " + std::to_string(header.precision) + " bits per sample cannot be shown";
  if (header.components == 4) return "four-colour (CMYK or YCCK) JPEG cannot be shown";
  if (header.components != 1 && header.components != 3)
    return "JPEG of " + std::to_string(header.components) + " components cannot be shown";
  return {};
}

}  // namespace

// WIC keeps no state between pictures: each decode makes its own objects on the
// calling thread's factory.
JpegDecoder::JpegDecoder() : handle_(nullptr) {}

JpegDecoder::~JpegDecoder() = default;

bool JpegDecoder::Decode(std::span<const std::uint8_t> data, Picture& picture, std::string& error) {
  if (data.empty()) {
    error = "no picture data";
    return false;
  }
  const auto header = ReadJpegFrameHeader(data);
  if (!header) {
    error = "no JPEG header that can be read";
    return false;
  }
  if (header->width <= 0 || header->height <= 0) {
    error = "no picture size in the header";
    return false;
  }
  if (error = KindRefusal(*header); !error.empty()) return false;
  if (!WithinLimits(data, header->width, header->height, error)) return false;

  IWICImagingFactory& factory = WicFactory();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  HRESULT result = factory.CreateStream(&stream);
  if (SUCCEEDED(result))
    result = stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  if (SUCCEEDED(result)) result = factory.CreateDecoder(GUID_ContainerFormatJpeg, nullptr, &decoder);
  if (SUCCEEDED(result)) result = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
  if (SUCCEEDED(result)) result = factory.CreateFormatConverter(&converter);
  if (SUCCEEDED(result))
    result = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
  if (FAILED(result)) {
    error = "the picture cannot be decoded (" + HexCode(result) + ")";
    return false;
  }
  if (static_cast<int>(width) != header->width || static_cast<int>(height) != header->height) {
    error = "the decoder reads another size than the header";
    return false;
  }
  FitPicture(picture, header->width, header->height);
  // Damage that WIC finds only while decoding the image data still leaves a picture of
  // the header's size, with what was decoded before it.
  damaged_ = FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(picture.Stride()),
                                          static_cast<UINT>(picture.pixels.size()), picture.pixels.data()));
  return true;
}

}  // namespace pavorik
