// Frames from the attached camera: marks, counter, texts, the picture and snapshots.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_frames.h"
#include "viewer/frame_preparer.h"
#include "viewer/jpeg_decoder.h"
#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

class Frames : public ViewerTest {
 protected:
  Frames() {
    StartServers();
    Attach(kCam);
  }
  std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::vector<std::filesystem::path> Snapshots() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    return files;
  }
  void ExpectPicturesAsDecodedInTurn();
  static constexpr const char* kCam = "192.168.1.30";
};

// The first frame after a start re-fits the area and re-selects the resolution item,
// even when the size did not change.
TEST_F(Frames, FirstFrameAfterStartRefitsTheArea) {
  view.SetItemIndex(Control::cbResolution, 3);
  view.panels[1] = "";
  Frame(MakeJpeg(640, 480), kCam);
  EXPECT_EQ(view.panels[0], "ESP connected: 192.168.1.30");
  EXPECT_EQ(view.panels[1], "Res: 640x480");
  EXPECT_EQ(view.itemIndex[Control::cbResolution], 1);
  EXPECT_EQ(view.width[Control::imgCam], 640);
  EXPECT_TRUE(view.visible[Control::imgHeader2]);
  EXPECT_EQ(view.Mark(kCam), kMarkLive);

  view.SetItemIndex(Control::cbResolution, 3);
  Frame(MakeJpeg(640, 480), kCam);  // same size, nothing pending: left alone
  EXPECT_EQ(view.itemIndex[Control::cbResolution], 3);
}

// A size outside the table re-fits the area but leaves the resolution list.
TEST_F(Frames, UnknownWidthLeavesTheList) {
  Frame(MakeJpeg(1280, 720), kCam);
  EXPECT_EQ(view.itemIndex[Control::cbResolution], 4);
  Frame(MakeJpeg(320, 240), kCam);
  EXPECT_EQ(view.width[Control::pnlBackground], 320);
  EXPECT_EQ(view.height[Control::pnlBackground], 240);
  EXPECT_EQ(view.panels[1], "Res: 320x240");
  EXPECT_EQ(view.itemIndex[Control::cbResolution], 4);
}

TEST_F(Frames, FrameSizeText) {
  std::string jpeg = MakeJpeg(64, 48);
  jpeg.resize(51200, '\0');  // padding behind the end marker
  Frame(jpeg, kCam);
  EXPECT_EQ(view.panels[2], "Frame: 50" + std::string(1, LocaleDecimalSeparator()) + "000 KB");
}

// The counter stops at 3; with the display paused, frames still count and mark.
TEST_F(Frames, CounterAndPausedDisplay) {
  form->DisplayPaused = true;
  form->RxCounter = 0;
  Frame(MakeJpeg(64, 48), kCam);
  EXPECT_EQ(view.panels[0], "ESP32 Connected");
  for (int i = 0; i < 6; ++i) Frame(MakeJpeg(64, 48), kCam);
  EXPECT_EQ(form->RxCounter, 3);
  EXPECT_EQ(view.panels[0], "ESP32 Connected");
  EXPECT_EQ(view.picturesShown, 0);
}

// Only the attached camera reaches the screen while it streams: neither a host that is
// not listed nor a listed camera that answered unasked takes the view or the commands
// over. Once the watchdog has let the attached camera go, a listed camera is adopted,
// and its next frames leave the marks alone.
TEST_F(Frames, FramesFromOthersNeverTakeOverTheAttachedCamera) {
  Frame(MakeJpeg(64, 48), kCam);
  const int shown = view.picturesShown;
  const int counter = form->RxCounter;
  Frame(MakeJpeg(64, 48), "10.9.9.9");
  Answer("192.168.1.31");
  Frame(MakeJpeg(64, 48), "192.168.1.31");
  EXPECT_EQ(view.picturesShown, shown);
  EXPECT_EQ(form->RxCounter, counter);
  EXPECT_EQ(form->SenderIP, kCam);
  EXPECT_EQ(form->CamIP, kCam);
  EXPECT_EQ(view.panels[0], std::string("ESP connected: ") + kCam);
  form->btnFlashClick();
  EXPECT_EQ(video.serverSends.back().ip, kCam);

  dispatcher->RunFor(3000ms);  // the attached camera went quiet
  EXPECT_EQ(form->CamIP, "");
  Frame(MakeJpeg(64, 48), "192.168.1.31");
  EXPECT_EQ(view.picturesShown, shown + 1);
  EXPECT_EQ(form->CamIP, "192.168.1.31");
  EXPECT_EQ(view.Mark("192.168.1.31"), kMarkLive);
  EXPECT_EQ(view.Mark(kCam), kMarkIdle);
  view.ListSetImageIndex(view.IndexOf(kCam), kMarkLost);
  Frame(MakeJpeg(64, 48), "192.168.1.31");  // same sender: marks left alone
  EXPECT_EQ(view.Mark(kCam), kMarkLost);
}

// A frame the decoder rejects or will not decode reads "Frame Error" and leaves the
// picture and the area alone, whichever thread looked at it first.
TEST_F(Frames, RejectedFrameKeepsThePicture) {
  const std::string good = MakeJpeg(800, 600);
  const std::string jpeg = MakeJpeg(64, 48);
  std::string lossless = jpeg, twelveBits = jpeg;
  lossless[lossless.find("\xFF\xC0") + 1] = '\xC3';
  twelveBits[twelveBits.find("\xFF\xC0") + 4] = 12;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases{{"no picture", "no picture"},
                                {"header cut off", jpeg.substr(0, 30)},
                                {"sides beyond the largest", ClaimingSize(jpeg, 65535, 65535)},
                                {"CMYK", CmykJpeg(320, 240, false)},
                                {"YCCK", CmykJpeg(320, 240, true)},
                                {"lossless", lossless},
                                {"12 bits a sample", twelveBits},
                                {"830 scans at 480x320", ManyScanJpeg(480, 320, 830)}};
  for (const bool prepared : {true, false}) {
    video.prepare = prepared;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (prepared ? ", decoded ahead" : ", decoded by the event"));
      Frame(good, kCam);
      EXPECT_EQ(view.panels[0], "ESP connected: 192.168.1.30");
      const int shown = view.picturesShown;
      const PixelBuffer pixels = view.shown->pixels;
      Frame(c.bytes, kCam);
      EXPECT_EQ(view.panels[0], "Frame Error");
      EXPECT_EQ(view.picturesShown, shown);
      EXPECT_EQ(view.shown->width, 800);
      EXPECT_TRUE(view.shown->pixels == pixels);
      EXPECT_EQ(view.width[Control::pnlBackground], 800);
      EXPECT_EQ(view.panels[1], "Res: 800x600");
    }
  }
}

// A frame whose header claims a huge picture leaves no huge buffer behind once the
// camera's own frames come again, in any of the buffers they pass through.
TEST_F(Frames, OversizedFrameGivesItsMemoryBack) {
  const std::string vga = MakeJpeg(640, 480);
  for (const bool prepared : {true, false}) {
    SCOPED_TRACE(prepared ? "decoded ahead" : "decoded by the event");
    video.prepare = prepared;
    Frame(ClaimingSize(vga, 4096, 4096), kCam);
    ASSERT_EQ(view.shown->width, 4096);
    for (int i = 0; i < 3; ++i) {
      Frame(vga, kCam);
      EXPECT_EQ(view.shown->pixels.capacity(), 640u * 480 * 4);
    }
  }
}

// The window shows the same whether the receive thread decoded a frame or the packet
// event did: each frame as if decoded in turn into one buffer, damage included (a
// multi-scan frame that breaks off leaves the whole previous picture in place).
void Frames::ExpectPicturesAsDecodedInTurn() {
  const std::string cut = MakeJpeg(320, 240, 80, 40);
  const std::string multiScan = ProgressiveJpeg(320, 240, 60);
  const std::string secondHeader("\xFF\xC0\x00\x11\x08\x00\xF0\x01\x40\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9",
                                 21);
  const std::vector<std::string> frames{MakeJpeg(320, 240, 80, 0),
                                        MakeJpeg(320, 240, 80, 90),
                                        multiScan.substr(0, multiScan.size() * 3 / 5) + secondHeader,
                                        cut.substr(0, cut.size() * 3 / 5) + "\xFF\xD9",
                                        "no picture",
                                        MakeJpeg(160, 120),
                                        "",
                                        MakeJpeg(320, 240, 80, 20)};
  JpegDecoder decoder;
  Picture expected;
  std::string error;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    Frame(frames[i], kCam);
    if (frames[i].empty()) {
      EXPECT_TRUE(view.pictureCleared);
      continue;
    }
    decoder.Decode({reinterpret_cast<const std::uint8_t*>(frames[i].data()), frames[i].size()}, expected, error);
    ASSERT_NE(view.shown, nullptr);
    EXPECT_EQ(view.shown->width, expected.width);
    EXPECT_EQ(view.shown->height, expected.height);
    EXPECT_TRUE(view.shown->pixels == expected.pixels);
  }
}

TEST_F(Frames, FramesDecodedOnTheReceiveThreadShowTheSame) { ExpectPicturesAsDecodedInTurn(); }

TEST_F(Frames, FramesDecodedByTheEventShowTheSame) {
  video.prepare = false;
  ExpectPicturesAsDecodedInTurn();
}

// The receive thread decodes ahead only the frames of the camera being shown: not
// before its first frame, not those of a stranger, not while the display is paused.
TEST_F(Frames, DecodesAheadOnlyForTheCameraBeingShown) {
  auto& preparer = static_cast<FramePreparer&>(*video.preparer);
  const std::string jpeg = MakeJpeg(64, 48);
  const auto decodedAhead = [&](const std::string& peerIP) {
    preparer.Prepare(jpeg, peerIP);
    preparer.Claim(jpeg);
    Picture picture;
    return preparer.TakeClaimed(picture) == FramePreparer::Outcome::kPicture;
  };
  EXPECT_FALSE(decodedAhead(kCam));
  Frame(jpeg, kCam);
  EXPECT_TRUE(decodedAhead(kCam));
  EXPECT_FALSE(decodedAhead("192.168.1.99"));
  Frame(jpeg, "192.168.1.99");  // ignored whole: the camera stays expected
  EXPECT_TRUE(decodedAhead(kCam));
  form->DisplayPaused = true;
  Frame(jpeg, kCam);
  EXPECT_FALSE(decodedAhead(kCam));
  form->DisplayPaused = false;
  Frame(jpeg, kCam);
  EXPECT_TRUE(decodedAhead(kCam));
}

// An empty packet blanks the picture, keeps the area, and is no error.
TEST_F(Frames, EmptyPacketBlanksThePicture) {
  Frame(MakeJpeg(800, 600), kCam);
  Frame("", kCam);
  EXPECT_TRUE(view.pictureCleared);
  EXPECT_EQ(view.panels[0], "ESP connected: 192.168.1.30");
  EXPECT_EQ(view.panels[2], "Frame: " + std::string(1, LocaleDecimalSeparator()) + "000 KB");
  EXPECT_EQ(view.width[Control::pnlBackground], 800);
  Frame(MakeJpeg(800, 600), kCam);
  EXPECT_FALSE(view.pictureCleared);
}

// A snapshot request saves exactly the next frame's bytes beside the program; a second
// one in the same second replaces it; bytes that fail to decode are saved too.
TEST_F(Frames, SnapshotSavesTheNextFrame) {
  const std::string first = MakeJpeg(64, 48, 50), second = MakeJpeg(64, 48, 90, 30);
  Frame(second, kCam);  // the first frame after a start rewrites the resolution text
  form->btnSnapshotClick();
  Frame(first, kCam);
  Frame(second, kCam);
  const auto name = folder / "20250314_093005_ESP32_CAM_snapshot.png";
  EXPECT_EQ(Snapshots(), (std::vector<std::filesystem::path>{name}));
  EXPECT_EQ(ReadFile(name), first);
  EXPECT_EQ(view.panels[1], "Snapshot taken: 20250314_093005_ESP32_CAM_snapshot.png");
  EXPECT_FALSE(form->SnapshotPending);

  form->btnSnapshotClick();
  Frame("garbage", kCam);
  EXPECT_EQ(ReadFile(name), "garbage");
  EXPECT_EQ(view.panels[0], "Frame Error");
  EXPECT_EQ(Snapshots().size(), 1u);
}

// A program in a folder named with letters beyond ASCII saves its snapshots there.
TEST_F(Frames, SnapshotBesideAProgramInAFolderOfNonAsciiName) {
  const std::filesystem::path pictures = folder / PathFromUtf8("Zdj\u0119cia");
  std::filesystem::create_directories(pictures);
  application->exeName = Utf8FromPath(pictures / "Pavorik.exe");
  const std::string jpeg = MakeJpeg(64, 48);
  form->btnSnapshotClick();
  Frame(jpeg, kCam);
  EXPECT_EQ(ReadFile(pictures / "20250314_093005_ESP32_CAM_snapshot.png"), jpeg);
  EXPECT_FALSE(form->SnapshotPending);
}

#ifndef _WIN32
// A snapshot that cannot be written shows "Frame Error" and stays pending. (The user's
// pictures folder is blocked here through the XDG settings, which Windows has not.)
TEST_F(Frames, UnwritableSnapshotStaysPending) {
  application->exeName = (folder / "missing" / "Pavorik.exe").string();
  std::ofstream(home) << "a file: no pictures folder can be made here";
  form->btnSnapshotClick();
  Frame(MakeJpeg(64, 48), kCam);
  EXPECT_EQ(view.panels[0], "Frame Error");
  EXPECT_TRUE(form->SnapshotPending);
  EXPECT_EQ(view.picturesShown, 0);
  std::filesystem::create_directories(folder / "missing");
  Frame(MakeJpeg(64, 48), kCam);
  EXPECT_FALSE(form->SnapshotPending);
  EXPECT_EQ(view.picturesShown, 1);
  form->btnSrvStartClick();  // a click clears a pending request, too
  EXPECT_FALSE(form->SnapshotPending);
}
#endif

}  // namespace
}  // namespace pavorik::testing
