// Windows: the simulator's JPEG work through the Windows Imaging Component. Its encoder
// takes the quality as a fraction (ImageQuality); Wine's encoder ignores it.
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "camsim/jpeg.h"
#include "platform/wic_factory.h"

namespace pavorik::camsim {
namespace {

using Microsoft::WRL::ComPtr;

// An encoded picture in a memory stream, or the step that failed.
HRESULT EncodeInto(IStream& memory, const RgbImage& image, int quality, bool gray, std::vector<BYTE>& pixels) {
  // Each step runs only if every step before it succeeded, so the first failing HRESULT is the one
  // returned.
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
    // libjpeg quality 82 becomes the fraction 0.82.
    value.fltVal = static_cast<float>(quality) / 100.0f;
    result = options->Write(1, &option, &value);
  }
  if (SUCCEEDED(result)) result = frame->Initialize(options.Get());
  if (SUCCEEDED(result)) result = frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height));
  WICPixelFormatGUID format = gray ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat24bppBGR;
  // SetPixelFormat may replace format with the nearest one the encoder supports, so the checks
  // below read it back.
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  // An encoder without one-channel pictures (Wine's) gets the grey as three equal
  // channels: a grey picture still, in a three-component JPEG.
  const bool oneChannel = format == GUID_WICPixelFormat8bppGray;
  // Any format other than one-channel grey or 24-bit BGR fails with the unsupported-format code.
  if (SUCCEEDED(result) && !oneChannel && format != GUID_WICPixelFormat24bppBGR)
    result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (FAILED(result)) return result;
  // WIC takes blue first, or one grey byte (BT.601 luma, as a JPEG encoder computes it).
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  const int channels = oneChannel ? 1 : 3;
  // pixels belongs to the caller and stays alive until EncodeInto returns, after WritePixels and
  // both commits.
  pixels.resize(count * channels);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* rgb = &image.pixels[i * 3];
    BYTE* out = &pixels[i * channels];
    if (gray) {
      // The three weights sum to 65536 and the added 32768 rounds to nearest, so white 255,255,255
      // gives (255*65536+32768)>>16 = 255.
      const auto luma = static_cast<BYTE>((rgb[0] * 19595 + rgb[1] * 38470 + rgb[2] * 7471 + 32768) >> 16);
      // This writes one byte for a one-channel frame, or the same grey into all three bytes when
      // the encoder kept BGR.
      std::fill(out, out + channels, luma);
    } else {
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
    }
  }
  // The stride is width*channels bytes, matching the unpadded rows built above.
  result = frame->WritePixels(static_cast<UINT>(image.height), static_cast<UINT>(image.width * channels),
                              static_cast<UINT>(pixels.size()), pixels.data());
  // The frame is committed before the encoder, whose commit finishes the stream.
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  return result;
}

// Decodes into BGRX rows of the picture's width (the form every converter makes, grey
// pictures included); the size through width and height.
HRESULT DecodeToBgrx(std::string_view jpeg, std::vector<BYTE>* bgrx, UINT& width, UINT& height) {
  IWICImagingFactory& factory = WicFactory();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  HRESULT result = factory.CreateStream(&stream);
  // The stream reads the caller's bytes in place, so jpeg must stay alive until the decoder is
  // released at return.
  if (SUCCEEDED(result))
    result = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(jpeg.data())),
                                          static_cast<DWORD>(jpeg.size()));
  if (SUCCEEDED(result)) result = factory.CreateDecoder(GUID_ContainerFormatJpeg, nullptr, &decoder);
  if (SUCCEEDED(result)) result = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
  // A null bgrx asks only for the size, which JpegSize uses without converting any pixels.
  if (FAILED(result) || bgrx == nullptr) return result;
  result = factory.CreateFormatConverter(&converter);
  // Every pixel becomes 4 bytes: blue, green, red and one unused byte.
  if (SUCCEEDED(result))
    result = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
  if (SUCCEEDED(result)) {
    bgrx->resize(static_cast<std::size_t>(width) * height * 4);
    // A null rectangle copies the whole picture at a stride of width*4.
    result = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(bgrx->size()), bgrx->data());
  }
  return result;
}

std::string Failure(const char* what, HRESULT result) {
  char code[16];
  // 16 characters hold 0x, 8 hex digits and the terminator.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " (" + code + ")";
}

}  // namespace

// WIC keeps no encoder between frames; the output buffer is kept and reused.
JpegEncoder::JpegEncoder() = default;

JpegEncoder::~JpegEncoder() = default;

std::string_view JpegEncoder::Encode(const RgbImage& image, int quality, bool gray) {
  ComPtr<IStream> memory;
  // This creates a new memory stream that grows as the encoder writes and is freed when the ComPtr
  // releases it.
  HRESULT result = ::CreateStreamOnHGlobal(nullptr, TRUE, &memory);
  std::vector<BYTE> pixels;
  if (SUCCEEDED(result)) result = EncodeInto(*memory.Get(), image, quality, gray, pixels);
  STATSTG stat{};
  // Stat gives the encoded length, and because writing left the position at the end, the stream is
  // rewound before reading.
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
  // read is the count the stream handed back, which can be less than the buffer's size.
  return {output_.data(), read};
}

bool DecodeJpeg(std::string_view jpeg, RgbImage& out, std::string& error) {
  std::vector<BYTE> bgrx;
  UINT width = 0, height = 0;
  const HRESULT result = DecodeToBgrx(jpeg, &bgrx, width, height);
  if (FAILED(result)) {
    error = Failure("the picture cannot be decoded", result);
    return false;
  }
  out.Resize(static_cast<int>(width), static_cast<int>(height));
  // i walks 3 RGB bytes and j walks 4 BGRX bytes per pixel, so the fourth byte is skipped.
  for (std::size_t i = 0, j = 0; i < out.pixels.size(); i += 3, j += 4) {
    out.pixels[i] = bgrx[j + 2];
    out.pixels[i + 1] = bgrx[j + 1];
    out.pixels[i + 2] = bgrx[j];
  }
  return true;
}

bool JpegSize(std::string_view jpeg, int& width, int& height) {
  UINT w = 0, h = 0;
  // Passing nullptr stops once the size is known, and no pixels are decoded.
  if (FAILED(DecodeToBgrx(jpeg, nullptr, w, h))) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace pavorik::camsim
