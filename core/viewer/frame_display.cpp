// Every datagram of the video endpoint: list marks, the watchdog, the status texts,
// the decoded picture with the area fitted to it, and snapshots.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/utf8_path.h"
#include "viewer/form1.h"
#include "viewer/frame_texts.h"
#include "viewer/snapshot_folder.h"

namespace pavorik {

void TForm1::ZelUDPS1GetPacketUDP(TObject*, const std::string& PacketUDP, const std::string&, const std::string& PeerIP,
                                  const std::string&, std::string&) {
  // What the receive thread decoded belongs to this packet event and to no later one.
  FPreparer->Claim(PacketUDP);
  if (!IsExpectedSender(PeerIP)) return;
  // The camera the viewer asked to stream is the attached one, listed or not (its
  // answer to the sweep may have been lost, as after a restart).
  if (PeerIP == RequestedCamIP) CamIP = PeerIP;

  SenderIP = PeerIP;
  if (SenderIP != LastSenderIP) {
    for (int row = 0; row < FCamList.Count(); ++row) {
      if (FCamList.Address(row) == PeerIP) {
        FView.ListSetImageIndex(row, kMarkLive);
        CamIP = PeerIP;
      } else {
        FView.ListSetImageIndex(row, kMarkIdle);
      }
    }
  }
  LastSenderIP = SenderIP;
  FTimer1->SetEnabled(false);
  FTimer1->SetEnabled(true);
  if (RxCounter < 3) {
    ++RxCounter;
    if (RxCounter == 1) FView.SetPanelText(0, "ESP32 Connected");
  }
  if (DisplayPaused) {
    FPreparer->ExpectFramesFrom("");
    return;
  }
  FPreparer->ExpectFramesFrom(PeerIP);
  FView.SetPanelText(0, "ESP connected: " + PeerIP);
  FView.SetPanelText(2, FrameSizeText(PacketUDP.size(), LocaleDecimalSeparator()));
  if (!ShowFrame(PacketUDP)) FView.SetPanelText(0, "Frame Error");
}

// Pictures come from the attached camera and from the one the viewer last asked to
// stream; a listed camera is adopted only once the attached one is gone (the watchdog
// emptied CamIP), so that nobody else's answer and frames can take the view and the
// commands over. Any other host of the network is ignored whole.
bool TForm1::IsExpectedSender(const std::string& peer) const {
  if (!CamIP.empty() && peer == CamIP) return true;
  if (!RequestedCamIP.empty() && peer == RequestedCamIP) return true;
  return CamIP.empty() && IsListed(peer);
}

bool TForm1::ShowFrame(std::string_view Data) {
  LastFrameReport = {};
  if (SnapshotPending) {
    if (!SaveSnapshot(Data)) return false;
    SnapshotPending = false;
  }
  if (Data.empty()) {
    // An empty packet blanks the picture; the area keeps its size.
    FView.ClearPicture();
    return true;
  }
  switch (FPreparer->TakeClaimed(FPicture)) {
    case FramePreparer::Outcome::kPicture: LastFrameReport.decodeTime = FPreparer->ClaimedDecodeTime(); break;
    case FramePreparer::Outcome::kRejected: LastFrameReport.damaged = true; return false;
    case FramePreparer::Outcome::kNone: {
      std::string error;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(Data.data());
      const auto started = std::chrono::steady_clock::now();
      const bool decoded = FDecoder.Decode({bytes, Data.size()}, FPicture, error);
      LastFrameReport = {
          !decoded || FDecoder.LastDecodeDamaged(),
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)};
      if (!decoded) return false;
      break;
    }
  }
  FView.SetPicture(FPicture);
  const int width = FView.Width(Control::imgCam);
  const int height = FView.Height(Control::imgCam);
  if (FView.Width(Control::pnlBackground) == width && FView.Height(Control::pnlBackground) == height && !ResizePending)
    return true;
  ResizePending = false;
  FView.SetWidth(Control::pnlBackground, width);
  FView.SetHeight(Control::pnlBackground, height);
  FView.SetPanelText(1, "Res: " + std::to_string(width) + "x" + std::to_string(height));
  if (const auto item = ResolutionItemForWidth(width)) FView.SetItemIndex(Control::cbResolution, *item);
  FView.SetVisible(Control::imgHeader2, true);
  return true;
}

bool TForm1::SaveSnapshot(std::string_view Frame) {
  namespace fs = std::filesystem;
  const std::string name = SnapshotFileName(FHost.localTime());
  const fs::path folder = SnapshotFolder(PathFromUtf8(FHost.application->ExeName()).parent_path());
  std::error_code made;
  fs::create_directories(folder, made);  // the pictures folder's subfolder on the first snapshot
  const fs::path target = folder / name;
  // Written beside the target and renamed over it, so that a full disk never leaves a
  // cut-off snapshot or destroys the one taken earlier in the same second.
  const fs::path partial = folder / ("." + name + ".part");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(Frame.data(), static_cast<std::streamsize>(Frame.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      return false;
    }
  }
  std::error_code renamed;
  fs::rename(partial, target, renamed);
  if (renamed) {
    fs::remove(partial, renamed);
    return false;
  }
  FView.SetPanelText(1, "Snapshot taken: " + name);
  return true;
}

void TForm1::btnSnapshotClick() { SnapshotPending = true; }

}  // namespace pavorik
