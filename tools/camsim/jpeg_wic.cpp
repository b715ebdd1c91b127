// Windows: the simulator's JPEG work through the Windows Imaging Component. Its encoder
// takes the quality as a fraction (ImageQuality); Wine's encoder ignores it.
#include <wrl/client.h>

#include <cstdio>
#include <vector>

#include "camsim/jpeg.h"
#include "platform/wic_factory.h"

namespace pavorik::camsim {
namespace {

using Microsoft::WRL::ComPtr;

// An encoded picture in a memory stream, or the step that failed.
HRESULT EncodeInto(IStream& memory, const RgbImage& image, int quality, bool gray, std::vector<BYTE>& pixels) {
  IWICImagingFactory& factory = WicFactory();
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  HRESULT result = factory.CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(&memory, WICBitmapEncoderNoCache);
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, &options);
  if (SUCCEEDED(result)) {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = static_cast<float>(quality) / 100.0f;
    result = options->Write(1, &option, &value);
  }
  if (SUCCEEDED(result)) result = frame->Initialize(options.Get());
  if (SUCCEEDED(result)) result = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
  const WICPixelFormatGUID wanted = gray ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat24bppBGR;
  WICPixelFormatGUID format = wanted;
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  if (SUCCEEDED(result) && format != wanted) result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (FAILED(result)) return result;
  // WIC takes blue first, or one grey byte (BT.601 luma, as a JPEG encoder computes it).
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  const int channels = gray ? 1 : 3;
  pixels.resize(count * channels);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* rgb = &image.pixels[i * 3];
    if (gray) {
      pixels[i] = static_cast<BYTE>((rgb[0] * 19595 + rgb[1] * 38470 + rgb[2] * 7471 + 32768) >> 16);
    } else {
      pixels[i * 3] = rgb[2];
      pixels[i * 3 + 1] = rgb[1];
      pixels[i * 3 + 2] = rgb[0];
    }
  }
  result = frame->WritePixels(static_cast<UINT>(image.height), static_cast<UINT>(image.width * channels),
                              static_cast<UINT>(pixels.size()), pixels.data());
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  return result;
}

// Decodes into BGR rows of the picture's width; the size through width and height.
HRESULT DecodeToBgr(std::string_view jpeg, std::vector<BYTE>* bgr, UINT& width, UINT& height) {
  IWICImagingFactory& factory = WicFactory();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  HRESULT result = factory.CreateStream(&stream);
  if (SUCCEEDED(result))
    result = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(jpeg.data())),
                                          static_cast<DWORD>(jpeg.size()));
  if (SUCCEEDED(result)) result = factory.CreateDecoder(GUID_ContainerFormatJpeg, nullptr, &decoder);
  if (SUCCEEDED(result)) result = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
  if (FAILED(result) || bgr == nullptr) return result;
  result = factory.CreateFormatConverter(&converter);
  if (SUCCEEDED(result))
    result = converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
  if (SUCCEEDED(result)) {
    bgr->resize(static_cast<std::size_t>(width) * height * 3);
    result = converter->CopyPixels(nullptr, width * 3, static_cast<UINT>(bgr->size()), bgr->data());
  }
  return result;
}

std::string Failure(const char* what, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " (" + code + ")";
}

}  // namespace

// WIC keeps no encoder between frames; the output buffer is kept and reused.
JpegEncoder::JpegEncoder() = default;

JpegEncoder::~JpegEncoder() = default;

std::string_view JpegEncoder::Encode(const RgbImage& image, int quality, bool gray) {
  ComPtr<IStream> memory;
  HRESULT result = ::CreateStreamOnHGlobal(nullptr, TRUE, &memory);
  std::vector<BYTE> pixels;
  if (SUCCEEDED(result)) result = EncodeInto(*memory.Get(), image, quality, gray, pixels);
  STATSTG stat{};
  if (SUCCEEDED(result)) result = memory->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(result)) result = memory->Seek({}, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  if (SUCCEEDED(result)) {
    output_.resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
    result = memory->Read(output_.data(), static_cast<ULONG>(output_.size()), &read);
  }
  if (FAILED(result)) {
    error_ = Failure("the JPEG encoder failed", result);
    return {};
  }
  error_.clear();
  return {output_.data(), read};
}

bool DecodeJpeg(std::string_view jpeg, RgbImage& out, std::string& error) {
  std::vector<BYTE> bgr;
  UINT width = 0, height = 0;
  const HRESULT result = DecodeToBgr(jpeg, &bgr, width, height);
  if (FAILED(result)) {
    error = Failure("the picture cannot be decoded", result);
    return false;
  }
  out.Resize(static_cast<int>(width), static_cast<int>(height));
  for (std::size_t i = 0; i < out.pixels.size(); i += 3) {
    out.pixels[i] = bgr[i + 2];
    out.pixels[i + 1] = bgr[i + 1];
    out.pixels[i + 2] = bgr[i];
  }
  return true;
}

bool JpegSize(std::string_view jpeg, int& width, int& height) {
  UINT w = 0, h = 0;
  if (FAILED(DecodeToBgr(jpeg, nullptr, w, h))) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace pavorik::camsim
