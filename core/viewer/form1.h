#pragma once
// TForm1: the main window's logic. It starts and stops the two endpoints, finds and
// attaches cameras, shows their frames, sends them settings and restarts them, all
// through the view operations, on the window's thread.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/application.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/timer.h"
#include "storage/mxstorage.h"
#include "udp/udp_endpoint.h"
#include "update/web_update.h"
#include "viewer/camera_list.h"
#include "viewer/frame_observer.h"
#include "viewer/frame_preparer.h"
#include "viewer/jpeg_decoder.h"
#include "viewer/standard_error.h"
#include "viewer/update_check.h"
#include "viewer/view.h"

namespace pavorik {

// The platform services the window's logic works with.
struct ViewerHost {
  std::shared_ptr<Dispatcher> dispatcher;
  std::shared_ptr<Application> application;
  std::shared_ptr<Clock> clock;        // millisecond ticks for the pumped waits
  std::function<std::tm()> localTime;  // the local date and time now
  // Where the update check asks. The program passes the build's server; tests and the
  // demo keep the default, so that nothing leaves the machine.
  UpdateSettings update = UpdateSettingsWithoutServer();
  std::function<void()> openWizard = {};  // shows the update wizard modally
  // Window's thread. Gets each failure line of the error log, without its line end.
  std::function<void(const std::string&)> reportError = ReportToStandardError;
};

class TForm1 {
 public:
  TForm1(ViewerHost host, MainView& view, UdpEndpoint& ZelUDPS1, UdpEndpoint& ZelUDPS2, TmxStorage& mxStorage1);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Window.
  void FormCreate();
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormResize();
  void ShowControlPanel(bool Show);
  void StatusBar1PanelClick(int PanelIndex);  // panel 3 opens the update wizard

  // Connections: servers, discovery, the camera list, the watchdog and the restart.
  void btnSrvStartClick();  // "START" / "STOP"
  // Status reports of the video endpoint (ZelUDPS1) and the discovery endpoint (ZelUDPS2).
  void ZelUDPS1UDPStatus(TObject* Sender, bool Active, int Error, const std::string& ErrorDesc);
  void ZelUDPS2UDPStatus(TObject* Sender, bool Active, int Error, const std::string& ErrorDesc);
  // A discovery answer: lists the camera.
  void ZelUDPS2GetPacketUDP(TObject* Sender, const std::string& PacketUDP, const std::string& PacketUDPHex,
                            const std::string& PeerIP, const std::string& PeerPort, std::string& Response);
  void Button3Click();                // "Refresh Cam List"
  void LV1DblClick();                 // a camera row: attach it
  void LV1Resize();                   // the camera list's address column follows its width
  TColor LV1RowColor(int row) const;  // odd rows are tinted
  void Timer1Timer();                 // receive watchdog, each second
  void Timer2Timer();                 // restart countdown, each second
  void SpeedButton1Click();           // restart the camera board

  // Camera protocol.
  void SendCamSweep(const std::string& Port, const std::string& Message);
  void AttachToCam(const std::string& IP);
  void DetachFromCam(const std::string& IP);
  static int CompareCamItems(const std::string& address1, const std::string& address2);
  void WaitPumping(int Milliseconds);

  // Frames: every datagram of the video endpoint.
  void ZelUDPS1GetPacketUDP(TObject* Sender, const std::string& PacketUDP, const std::string& PacketUDPHex,
                            const std::string& PeerIP, const std::string& PeerPort, std::string& Response);
  void btnSnapshotClick();  // snapshot picture button: save the next frame

  // Settings panel.
  void Button1Click();               // "SET" beside the frame size
  void Button2Click();               // "SET" beside the white balance
  void btnPictureOptionsSETClick();  // "SET" in "Picture options"
  void Button4Click();               // "defaults": sensor reset
  void rbSaturationClick();          // Saturation, Contrast, Brightness or Sharpness chosen
  void rbJpegQualityClick();         // "JPG Quality" chosen
  void cbResolutionChange();         // another frame size chosen
  void tBarChange();                 // the track bar moved
  void btnFlashClick();              // flash lamp toggle
  void btnGrayscaleClick();          // black & white toggle
  void btnColorBarsClick();          // colour bars toggle
  void btnFlipHorizontalClick();     // mirror toggle

  // Viewer state, on the window's thread only.
  std::string LastSenderIP = "*";
  std::string SenderIP;
  std::string CamIP;
  std::string RebootCamIP;
  // The address of the last attach request: the camera the user (or the end of a
  // restart) asked to stream.
  std::string RequestedCamIP;
  bool SnapshotPending = false;
  bool DisplayPaused = false;
  bool ResizePending = false;
  int RxCounter = 0;
  int RebootStep = 0;
  // What became of the last frame given to ShowFrame, for the live statistics.
  FrameReport LastFrameReport;

  Timer& Timer1() { return *FTimer1; }
  Timer& Timer2() { return *FTimer2; }
  TUpdateCheck& UpdateCheck() { return FUpdateCheck; }

 private:
  bool ShowFrame(std::string_view Data);
  bool SaveSnapshot(std::string_view Frame);
  // The raw bytes of a stored picture; fails when the store lacks or cannot unpack it.
  const TMemoryStream& StoredItemStream(const char* name);
  void LoadStoredPicture(const char* name);
  void LoadStoredGlyph(Control button, const char* name);
  void AppendLogLine(const std::string& text, bool bold, TColor color);
  void ScrollLogToEnd();
  void SendToCam(const std::string& message);
  bool IsListed(const std::string& address) const;
  bool IsExpectedSender(const std::string& peer) const;
  void ClearCamList();
  void Toggle(Control button, const char* sendWhenOff, const char* sendWhenOn, const char* glyphWhenOn,
              const char* glyphWhenOff);

  ViewerHost FHost;
  MainView& FView;
  UdpEndpoint& ZelUDPS1;
  UdpEndpoint& ZelUDPS2;
  TmxStorage& mxStorage1;
  std::unique_ptr<Timer> FTimer1;
  std::unique_ptr<Timer> FTimer2;
  TUpdateCheck FUpdateCheck;
  CameraList FCamList;  // LV1's rows
  JpegDecoder FDecoder;
  Picture FPicture;  // imgCam shows this buffer
  // Frames decoded on the video endpoint's receive thread.
  std::shared_ptr<FramePreparer> FPreparer = std::make_shared<FramePreparer>();
};

}  // namespace pavorik
