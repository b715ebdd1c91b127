// Windows: baseline frames from the Windows Imaging Component's encoder, the other kinds
// from the fixture frames the Linux build made.
#include <wrl/client.h>

#include <stdexcept>
#include <vector>

#include "fixture_frames.h"
#include "platform/wic_factory.h"
#include "test_frames.h"

namespace pavorik::testing {
namespace {

using Microsoft::WRL::ComPtr;

// Any failed HRESULT throws with the step's name, so MakeJpeg either returns a complete JPEG or
// throws.
void Check(HRESULT result, const char* what) {
  if (FAILED(result)) throw std::runtime_error(std::string("test frame: ") + what + " failed");
}

// Looks up a compiled-in fixture by file name. A name make_fixture_frames never wrote throws and
// says where to add it.
std::string Fixture(const std::string& name) {
  const std::optional<std::string_view> bytes = FixtureFrame(name);
  if (!bytes) throw std::runtime_error("no fixture frame " + name + ": add it to make_fixture_frames");
  return std::string(*bytes);
}

// Formats the size as in the fixture names, for example "640x480".
std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

std::string MakeJpeg(int width, int height, int quality, int shift) {
  IWICImagingFactory& factory = WicFactory();
  ComPtr<IStream> memory;
  // With a null handle and TRUE, the stream allocates its own growable memory and frees it on
  // release.
  Check(::CreateStreamOnHGlobal(nullptr, TRUE, &memory), "CreateStreamOnHGlobal");
  ComPtr<IWICBitmapEncoder> encoder;
  Check(factory.CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder), "CreateEncoder");
  Check(encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache), "Initialize");
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(&frame, &options), "CreateNewFrame");
  PROPBAG2 option{};
  // The encoder takes quality as a float from 0 to 1: a quality of 80 becomes 0.8f.
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value;
  ::VariantInit(&value);
  value.vt = VT_R4;
  value.fltVal = static_cast<float>(quality) / 100.0f;
  Check(options->Write(1, &option, &value), "ImageQuality");
  Check(frame->Initialize(options.Get()), "frame Initialize");
  Check(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), "SetSize");
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // SetPixelFormat can replace the requested format with one the encoder supports, so the next
  // line checks what it left.
  Check(frame->SetPixelFormat(&format), "SetPixelFormat");
  if (format != GUID_WICPixelFormat24bppBGR) throw std::runtime_error("test frame: the encoder wants other pixels");
  // The gradient of the Linux frames, in BGR order.
  std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      BYTE* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      // The same gradient as the Linux frames, in BGR order, so red goes in p[2].
      p[2] = static_cast<BYTE>(x + shift);
      p[1] = static_cast<BYTE>(y + shift);
      p[0] = static_cast<BYTE>(x + y);
    }
  }
  // The stride is three bytes per pixel times the width, and the buffer size is the whole vector.
  Check(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width) * 3, static_cast<UINT>(pixels.size()),
                           pixels.data()),
        "WritePixels");
  // The frame is committed before the encoder, which finishes writing the file into the stream.
  Check(frame->Commit(), "frame Commit");
  Check(encoder->Commit(), "Commit");
  STATSTG stat{};
  // Stat gives the encoded size. Seek rewinds because Read starts at the stream's current
  // position.
  Check(memory->Stat(&stat, STATFLAG_NONAME), "Stat");
  Check(memory->Seek({}, STREAM_SEEK_SET, nullptr), "Seek");
  std::string jpeg(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
  ULONG read = 0;
  Check(memory->Read(jpeg.data(), static_cast<ULONG>(jpeg.size()), &read), "Read");
  // Keeps only the bytes actually read.
  jpeg.resize(read);
  return jpeg;
}

std::string ProgressiveJpeg(int width, int height, int shift) {
  // For example, (320, 240, 60) asks for "progressive_320x240_60.jpg". Sizes without a fixture
  // throw.
  return Fixture("progressive_" + Size(width, height) + "_" + std::to_string(shift) + ".jpg");
}

std::string StripedProgressiveJpeg(int width, int height) {
  return Fixture("striped_progressive_" + Size(width, height) + ".jpg");
}

std::string GreyProgressiveJpeg(int width, int height) {
  return Fixture("grey_progressive_" + Size(width, height) + ".jpg");
}

std::string CmykJpeg(int width, int height, bool ycck) {
  std::string jpeg = Fixture("ycck_" + Size(width, height) + ".jpg");
  // The same transform-byte edit as the Linux build makes, turning the stored YCCK frame into
  // plain CMYK.
  if (!ycck) jpeg[jpeg.find("Adobe") + 11] = '\0';
  return jpeg;
}

// Each step runs only after the previous one succeeded. The first failing HRESULT carries to the
// end and yields nothing.
std::optional<std::pair<int, int>> DecodedSize(std::string_view jpeg) {
  IWICImagingFactory& factory = WicFactory();
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
  HRESULT result = factory.CreateStream(&stream);
  if (SUCCEEDED(result))
    result = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(jpeg.data())),
                                          static_cast<DWORD>(jpeg.size()));
  if (SUCCEEDED(result)) result = factory.CreateDecoder(GUID_ContainerFormatJpeg, nullptr, &decoder);
  if (SUCCEEDED(result)) result = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(result)) result = frame->GetSize(&width, &height);
  std::vector<BYTE> pixels;
  if (SUCCEEDED(result)) {
    // Four bytes per pixel for 32bpp BGR.
    pixels.resize(static_cast<std::size_t>(width) * height * 4);
    ComPtr<IWICFormatConverter> converter;
    result = factory.CreateFormatConverter(&converter);
    // Converting and copying every pixel forces a full decode, so a picture with a readable header
    // but broken data still fails.
    if (SUCCEEDED(result))
      result = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(result))
      result = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data());
  }
  if (FAILED(result)) return std::nullopt;
  return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace pavorik::testing
