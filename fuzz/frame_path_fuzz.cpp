// Fuzzes the video endpoint's packet event with the window's logic on a fake window:
// any bytes from the attached camera (or from a stranger) go through the marks, the
// watchdog, the status texts, a pending snapshot and the JPEG decoder.
//
// Input: one byte of flags (bit 0 snapshot pending, bit 1 display paused, bit 2 resize
// pending, bit 3 the first packet comes from a host that is neither attached nor
// listed), then packets, each a two-byte little-endian length and its bytes.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fake_application.h"
#include "fake_endpoint.h"
#include "fake_view.h"
#include "fuzz_util.h"
#include "manual_dispatcher.h"
#include "storage/mxstorage.h"
#include "viewer/form1.h"
#include "viewer/frame_texts.h"
#include "viewer/jpeg_decoder.h"

namespace {

using namespace pavorik;
using namespace pavorik::testing;
using pavorik::fuzz::Check;

constexpr const char* kCamera = "192.168.4.7";
constexpr const char* kStranger = "192.168.4.99";

const std::filesystem::path& Folder() {
  static const pavorik::fuzz::ScratchFolder folder("frame-fuzz");
  return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.Byte();

  auto clock = std::make_shared<ManualClock>();
  auto dispatcher = std::make_shared<ManualDispatcher>(clock);
  auto application = std::make_shared<FakeApplication>();
  application->exeName = (Folder() / "Pavorik.exe").string();
  FakeView view;
  FakeEndpoint video, discovery;
  TmxStorage storage;
  std::tm when{};
  when.tm_year = 125;
  when.tm_mday = 1;
  ViewerHost host;
  host.dispatcher = dispatcher;
  host.application = application;
  host.clock = clock;
  host.localTime = [&] { return when; };
  TForm1 form(host, view, video, discovery, storage);
  form.CamIP = kCamera;
  form.SnapshotPending = (flags & 1) != 0;
  form.DisplayPaused = (flags & 2) != 0;
  form.ResizePending = (flags & 4) != 0;

  bool first = true;
  int delivered = 0;
  while (!in.Empty() && delivered < 8) {
    const std::string packet = in.Piece();
    const bool stranger = first && (flags & 8) != 0;
    first = false;
    const std::string from = stranger ? kStranger : kCamera;
    const std::vector<std::string> panelsBefore = view.panels;
    const int rxBefore = form.RxCounter;
    const bool snapshotBefore = form.SnapshotPending;
    video.RaisePacket(packet, from);
    ++delivered;

    if (stranger) {
      // A host that is neither attached nor listed changes nothing at all.
      Check(view.panels == panelsBefore && form.RxCounter == rxBefore);
      continue;
    }
    Check(form.RxCounter >= 1 && form.RxCounter <= 3);
    Check(form.LastSenderIP == kCamera && form.CamIP == kCamera);
    Check(form.Timer1().Enabled());
    if (form.DisplayPaused) {
      Check(form.SnapshotPending == snapshotBefore);
      continue;
    }
    Check(view.panels[2] == FrameSizeText(packet.size(), LocaleDecimalSeparator()));
    Check(view.panels[0] == std::string("ESP connected: ") + kCamera || view.panels[0] == "Frame Error");
    if (view.panels[0] == "Frame Error") {
      Check(!packet.empty());
    } else if (!packet.empty()) {
      // A shown picture has the header's size, within the decoder's limit.
      Check(view.shown != nullptr);
      const Picture& p = *view.shown;
      Check(p.width > 0 && p.height > 0 && p.width <= JpegDecoder::kMaxSide && p.height <= JpegDecoder::kMaxSide);
      Check(p.pixels.size() == static_cast<std::size_t>(p.width) * p.height * 4);
      // No buffer keeps more than its picture needs, beyond the sensors' largest frame.
      Check(p.pixels.capacity() <= std::max(p.pixels.size(), JpegDecoder::kReusedBufferBytes));
      Check(view.Width(Control::imgCam) == p.width && view.Height(Control::imgCam) == p.height);
    } else {
      Check(view.pictureCleared);
    }
    // A pending snapshot is written with the frame, whatever the frame holds.
    if (snapshotBefore) Check(!form.SnapshotPending);
  }
  Check(application->messages.empty() && application->exceptions.empty());
  return 0;
}
