// Starting and stopping the servers, discovery, the camera list, attaching, the
// receive watchdog and the camera restart with its countdown.
#include "viewer/camera_list.h"
#include "viewer/camera_protocol.h"
#include "viewer/form1.h"
#include "viewer/frame_texts.h"

namespace pavorik {
namespace {

constexpr const char* kDisconnected = "Disconnected";
constexpr const char* kTimedOut = "Disconnected - No RX Data (Timeout)";
constexpr const char* kServerStartedLine =
    ": Serwer UDP uruchomiono pomy\xC5\x9B"
    "lnie \r\n";
// Timer2 ticks each second, so this is the countdown in seconds; it is also the value a matching
// discovery answer sets RebootStep to, which ends the countdown at the next tick.
constexpr int kRestartSeconds = 20;

}  // namespace

void TForm1::btnSrvStartClick() {
  SnapshotPending = false;
  // The video endpoint's state is the toggle: when it runs, both endpoints and the watchdog stop,
  // RxCounter starts from zero again, and the idle picture returns at 640x480.
  if (ZelUDPS1.UDPActive()) {
    FView.SetCaption(Control::btnSrvStart, "START");
    ZelUDPS1.SetUDPActive(false);
    ZelUDPS2.SetUDPActive(false);
    FTimer1->SetEnabled(false);
    RxCounter = 0;
    FView.SetPanelText(0, kDisconnected);
    LoadStoredPicture("cam_wallpaper");
    FView.SetWidth(Control::pnlBackground, 640);
    FView.SetHeight(Control::pnlBackground, 480);
    FView.SetVisible(Control::imgHeader1, true);
    FView.SetVisible(Control::imgHeader2, false);
    return;
  }
  // Makes ShowFrame refit the picture area on the first frame even when its size already matches
  // the panel.
  ResizePending = true;
  FView.SetCaption(Control::btnSrvStart, "STOP");
  ZelUDPS1.SetUDPLineEndTx("");
  ZelUDPS1.SetUDPLineEndRx("");
  // The endpoint is stopped before its local address and port change, then started on the chosen
  // adapter and port.
  ZelUDPS1.SetUDPActive(false);
  ZelUDPS1.SetUDPLocalIP(FView.Text(Control::ComboBox1));
  ZelUDPS1.SetUDPRxPort(FView.Text(Control::edLocalRxPort));
  ZelUDPS1.SetUDPActive(true);
  ZelUDPS2.SetUDPLineEndTx("");
  // Only discovery answers carry a CR line end; ReadDiscoveryAnswer trims whatever padding is
  // left.
  ZelUDPS2.SetUDPLineEndRx("CR");
  ZelUDPS2.SetUDPLocalIP(FView.Text(Control::ComboBox1));
  ZelUDPS2.SetUDPRxPort(kDiscoveryPort);
  ZelUDPS2.SetUDPActive(true);
  SendCamSweep(kCameraPort, kDiscoveryProbe);
  RxCounter = 0;
  FTimer1->SetEnabled(true);
  FView.SetVisible(Control::imgHeader1, false);
  FView.SetVisible(Control::imgHeader2, true);
  // No peer address equals "*", so the next frame repaints every list mark.
  LastSenderIP = "*";
}

void TForm1::ZelUDPS1UDPStatus(TObject*, bool Active, int Error, const std::string& ErrorDesc) {
  if (Error != 0) {
    FView.SetDefault(Control::btnSrvStart, !Active);
    // A failing endpoint that still reports active is stopped and given the chosen address and
    // port again, so the next start uses them.
    if (ZelUDPS1.UDPActive()) {
      ZelUDPS1.SetUDPActive(false);
      ZelUDPS1.SetUDPLocalIP(FView.Text(Control::ComboBox1));
      ZelUDPS1.SetUDPRxPort(FView.Text(Control::edLocalRxPort));
    }
    // The video server does not run: the caption offers the start again and the
    // banner says the viewer is offline rather than that a server runs.
    FView.SetCaption(Control::btnSrvStart, "START");
    FView.SetVisible(Control::imgHeader2, false);
    FView.SetVisible(Control::imgHeader1, true);
    // The adapter and port can be edited only while the video endpoint is down.
    const bool inactive = !ZelUDPS1.UDPActive();
    FView.SetEnabled(Control::ComboBox1, inactive);
    FView.SetEnabled(Control::edLocalRxPort, inactive);
    const std::string failure = LocaleTimeText(FHost.localTime()) + " ERROR ! " + ErrorDesc;
    AppendLogLine(failure + "\r\n", true, clRed);
    if (FHost.reportError) FHost.reportError(failure);
    return;
  }
  if (Active) {
    FView.SetColor(Control::pnlLED, clAqua);
    DisplayPaused = false;
    FView.SetWidth(Control::pnlCamList, 144);
    ShowControlPanel(true);
    AppendLogLine(kServerStartedLine, false, clLime);
    ScrollLogToEnd();
    FView.SetDefault(Control::btnSrvStart, false);
    return;
  }
  // A plain stop without an error: the sender is forgotten, the camera list is hidden and START
  // becomes the default button.
  SenderIP.clear();
  LastSenderIP = "*";
  FView.SetColor(Control::pnlLED, clBlue);
  FView.SetWidth(Control::pnlCamList, 0);
  FView.SetPanelText(0, kDisconnected);
  ShowControlPanel(false);
  FView.SetDefault(Control::btnSrvStart, true);
}

void TForm1::ZelUDPS2UDPStatus(TObject*, bool Active, int, const std::string&) {
  FView.SetColor(Control::pnlCamAttach, Active ? clLime : clGreen);
}

void TForm1::ZelUDPS2GetPacketUDP(TObject*, const std::string& PacketUDP, const std::string&, const std::string&,
                                  const std::string&, std::string&) {
  const std::optional<std::string> answer = ReadDiscoveryAnswer(PacketUDP);
  if (!answer) return;
  // Rows are unique by the text the list shows, whatever bytes the answer carried.
  const std::string address = ShownText(*answer);
  // Each new row goes straight to its sorted place: the rows already stand in order,
  // so sorting them again after an answer would change nothing.
  if (!FCamList.Contains(address)) {
    // The rows are kept sorted, so the new one goes in at its place and no full sort is needed.
    const int row = FCamList.InsertPosition(address);
    FView.ListBeginUpdate();
    FCamList.Insert(row, address);
    FView.ListInsert(row, address, kMarkIdle);
    FView.ListEndUpdate();
    // During a restart, the restarted camera answering ends the countdown early: e.g. RebootStep 7
    // becomes 20, and the next Timer2 tick attaches it.
    if (RebootStep > 0 && address == RebootCamIP) RebootStep = kRestartSeconds;
  }
  LastSenderIP = "*";
}

bool TForm1::IsListed(const std::string& address) const { return FCamList.Contains(address); }

void TForm1::ClearCamList() {
  FCamList.Clear();
  FView.ListClear();
}

int TForm1::CompareCamItems(const std::string& address1, const std::string& address2) {
  return CompareCamTexts(address1, address2);
}

void TForm1::Button3Click() {
  // The list is emptied first; answers to the new sweep refill it.
  ClearCamList();
  LastSenderIP = "*";
  SendCamSweep(kCameraPort, kDiscoveryProbe);
}

void TForm1::SendCamSweep(const std::string& Port, const std::string& Message) {
  // The prefix comes from the discovery endpoint's local address; hosts 2 to 254 of it get the
  // probe, 253 datagrams in all.
  const std::string prefix = SweepPrefix(ZelUDPS2.pcIP());
  for (int host = 2; host <= 254; ++host) {
    ZelUDPS2.UDPServerSendTo(prefix + std::to_string(host), Port, Message);
    // Pending work, such as answers that arrive during the sweep, is handled between the sends.
    FHost.dispatcher->ProcessPending();
  }
}

void TForm1::AttachToCam(const std::string& IP) {
  // The attach message carries the viewer's own address after the tag; RequestedCamIP lets
  // IsExpectedSender accept that camera's frames before it is listed.
  ZelUDPS1.UDPClientSendTo(IP, kCameraPort, kAttachRequest + ZelUDPS1.pcIP());
  RequestedCamIP = IP;
  DisplayPaused = false;
}

void TForm1::DetachFromCam(const std::string& IP) {
  ZelUDPS1.UDPClientSendTo(IP, kCameraPort, kDetachRequest);
  DisplayPaused = false;
}

void TForm1::LV1DblClick() {
  if (FView.ListSelCount() == 0) return;
  const int selected = FView.ListSelected();
  if (selected < 0 || selected >= FCamList.Count()) return;
  LastSenderIP = "*";
  // Copied before the loop, since the pumped waits may change the list.
  const std::string chosen = FCamList.Address(selected);
  // Rows may be added, moved or removed during the waits: stop at the list's end.
  const int rows = FCamList.Count();
  // Every listed camera is detached, the chosen one too, with a 10 ms pumped wait after each, and
  // only then is the chosen one attached.
  for (int row = 0; row < rows && row < FCamList.Count(); ++row) {
    DetachFromCam(FCamList.Address(row));
    WaitPumping(10);
  }
  AttachToCam(chosen);
  CamIP = chosen;
}

void TForm1::WaitPumping(int Milliseconds) {
  Dispatcher& dispatcher = *FHost.dispatcher;
  const auto start = FHost.clock->Now();
  const auto span = std::chrono::milliseconds(Milliseconds);
  for (;;) {
    // Zero or negative spans return at once; after waking, the time is checked again, so no work
    // runs once the span is over.
    const auto elapsed = FHost.clock->Now() - start;
    if (elapsed >= span) return;
    dispatcher.WaitForWork(span - elapsed);
    if (FHost.clock->Now() - start >= span) return;
    dispatcher.ProcessPending();
  }
}

void TForm1::LV1Resize() {
  FView.ListSetColumnWidth(1, FView.Width(Control::LV1) - 25);
  FView.Repaint(Control::LV1);
}

// Rows 1, 3, 5 and so on are tinted, row 0 stays white.
TColor TForm1::LV1RowColor(int row) const { return row % 2 == 1 ? clOddRow : clWhite; }

// Frames raise RxCounter up to 3 and each tick lowers it: 3, 2, 1, and the third silent second
// times out. At 0, every further tick repeats the timeout.
void TForm1::Timer1Timer() {
  if (RxCounter > 0) --RxCounter;
  if (RxCounter != 0) return;
  FView.SetPanelText(0, kTimedOut);
  for (int row = 0; row < FCamList.Count(); ++row) {
    if (FCamList.Address(row) == CamIP) FView.ListSetImageIndex(row, kMarkLost);
  }
  // With CamIP empty, IsExpectedSender adopts the next listed camera that sends frames.
  CamIP.clear();
  LastSenderIP = "*";
}

void TForm1::SpeedButton1Click() {
  ClearCamList();
  LastSenderIP = "*";
  // Frames still feed the watchdog while paused, but they are not shown.
  DisplayPaused = true;
  // A camera whose frames stopped (the watchdog let it go, the usual reason to restart
  // it) is still the one the user attached: it is the one restarted and re-attached.
  RebootCamIP = CamIP.empty() ? RequestedCamIP : CamIP;
  ZelUDPS1.UDPServerSendTo(RebootCamIP, kCameraPort, kBoardRestart);
  LoadStoredPicture("cam_wallpaper_reboot");
  FTimer2->SetEnabled(true);
  FView.SetWidth(Control::pnlBackground, 640);
  FView.SetHeight(Control::pnlBackground, 480);
  FView.SetVisible(Control::imgHeader2, false);
  FView.SetCaption(Control::lbRebootTimeout, std::to_string(kRestartSeconds - RebootStep) + " sec");
  FView.SetVisible(Control::lbRebootTimeout, true);
  FView.SetScreenCursor(TCursor::crHourGlass);
  SendCamSweep(kCameraPort, kDiscoveryProbe);
}

void TForm1::Timer2Timer() {
  // Step 0 shows 19, step 19 shows 0, and the tick at step 20 ends the countdown with a new sweep
  // and an attach, which also clears DisplayPaused.
  if (RebootStep < kRestartSeconds) {
    FView.SetCaption(Control::lbRebootTimeout, std::to_string(kRestartSeconds - 1 - RebootStep) + " sec");
    FView.SetVisible(Control::lbRebootTimeout, true);
    ++RebootStep;
    return;
  }
  FView.SetScreenCursor(TCursor::crDefault);
  FView.SetVisible(Control::lbRebootTimeout, false);
  RebootStep = 0;
  FTimer2->SetEnabled(false);
  SendCamSweep(kCameraPort, kDiscoveryProbe);
  AttachToCam(RebootCamIP);
  RebootCamIP.clear();
}

}  // namespace pavorik
