// The window itself: creation, the control panel, the error log, closing, and the
// wiring of the endpoints, timers and view callbacks to the handlers.
#include "viewer/form1.h"

#include <exception>

#include "viewer/frame_texts.h"

namespace pavorik {

// FHost is declared before the timers and FUpdateCheck, so FHost.dispatcher is already moved in
// when they are created.
TForm1::TForm1(ViewerHost host, MainView& view, UdpEndpoint& udps1, UdpEndpoint& udps2, TmxStorage& storage)
    : FHost(std::move(host)),
      FView(view),
      ZelUDPS1(udps1),
      ZelUDPS2(udps2),
      mxStorage1(storage),
      FTimer1(FHost.dispatcher->CreateTimer()),
      FTimer2(FHost.dispatcher->CreateTimer()),
      FUpdateCheck(FHost.dispatcher, view, FHost.update, FHost.openWizard) {
  using namespace std::placeholders;
  ZelUDPS1.OnGetPacketUDP = std::bind(&TForm1::ZelUDPS1GetPacketUDP, this, _1, _2, _3, _4, _5, _6);
  ZelUDPS1.OnUDPStatus = std::bind(&TForm1::ZelUDPS1UDPStatus, this, _1, _2, _3, _4);
  // The endpoint shares FPreparer, which decodes frames on its receive thread before the packet
  // event runs.
  ZelUDPS1.SetPacketPreparer(FPreparer);
  ZelUDPS2.OnGetPacketUDP = std::bind(&TForm1::ZelUDPS2GetPacketUDP, this, _1, _2, _3, _4, _5, _6);
  ZelUDPS2.OnUDPStatus = std::bind(&TForm1::ZelUDPS2UDPStatus, this, _1, _2, _3, _4);
  // Both tick each second: Timer1 is the receive watchdog, Timer2 the restart countdown.
  FTimer1->SetInterval(std::chrono::milliseconds(1000));
  FTimer2->SetInterval(std::chrono::milliseconds(1000));
  FTimer1->OnTimer = [this] { Timer1Timer(); };
  FTimer2->OnTimer = [this] { Timer2Timer(); };
  FView.OnTrackBarChange = [this] { tBarChange(); };
  FUpdateCheck.OnCheckFailed = FHost.reportError;
  FView.OnListRowColor = [this](int row) { return LV1RowColor(row); };
  FView.OnPanelClick = [this](int index) { StatusBar1PanelClick(index); };
}

TForm1::~TForm1() {
  // The endpoints and the view may outlive the logic by a moment: nothing may call back.
  ZelUDPS1.OnGetPacketUDP = nullptr;
  ZelUDPS1.OnUDPStatus = nullptr;
  ZelUDPS1.SetPacketPreparer(nullptr);
  ZelUDPS2.OnGetPacketUDP = nullptr;
  ZelUDPS2.OnUDPStatus = nullptr;
  FView.OnTrackBarChange = nullptr;
  FView.OnListRowColor = nullptr;
  FView.OnPanelClick = nullptr;
}

void TForm1::FormCreate() {
  FUpdateCheck.Start();
  // The adapter list holds the machine's local addresses, and the first one is chosen.
  FView.SetItems(Control::ComboBox1, ZelUDPS1.pcIPs());
  FView.SetItemIndex(Control::ComboBox1, 0);
  FView.SetWidth(Control::pnlCamList, 0);
  ShowControlPanel(false);
}

void TForm1::ShowControlPanel(bool Show) {
  for (Control child : kControlPanelChildren) FView.SetVisible(child, Show);
  // Hiding the panel hides all its children but keeps the server group, the only part usable
  // before a start.
  if (!Show) FView.SetVisible(Control::grbxUDPsrv, true);
  FView.SetHeight(Control::pnlControlPanel, Show ? 103 : 70);
}

void TForm1::StatusBar1PanelClick(int PanelIndex) { FUpdateCheck.StatusBar1PanelClick(PanelIndex); }

void TForm1::FormResize() { FView.Repaint(Control::grbxUDPsrv); }

// CanClose is left as it is; only the frame display stops.
void TForm1::FormCloseQuery(TObject*, bool&) { DisplayPaused = true; }

void TForm1::AppendLogLine(const std::string& text, bool bold, TColor color) {
  // The caret goes to the end first, so the style and colour apply to the inserted text alone.
  FView.MemoCaretToEnd();
  FView.MemoSetSelStyle(bold);
  FView.MemoSetSelColor(color);
  FView.MemoSelText(text);
}

void TForm1::ScrollLogToEnd() {
  FView.MemoCaretToLine(FView.MemoLineCount());
  const bool hideSelection = FView.MemoHideSelection();
  FView.MemoSetHideSelection(false);
  try {
    FView.MemoScrollCaret();
  } catch (...) {
    // HideSelection is restored even when scrolling throws, and the exception goes on to the
    // caller.
    FView.MemoSetHideSelection(hideSelection);
    throw;
  }
  FView.MemoSetHideSelection(hideSelection);
}

const TMemoryStream& TForm1::StoredItemStream(const char* name) {
  TmxStoredItem* item = mxStorage1.ItemByName(name);
  // A missing item throws, and LoadStoredPicture and LoadStoredGlyph pass it on to the
  // application's handler.
  if (!item) throw std::runtime_error(std::string("no stored picture ") + name);
  return item->AsStream();
}

void TForm1::LoadStoredPicture(const char* name) {
  try {
    std::string error;
    if (!FDecoder.Decode(StoredItemStream(name).Bytes(), FPicture, error))
      throw std::runtime_error(name + (": " + error));
    FView.SetPicture(FPicture);
  } catch (const std::exception& e) {
    // On failure the view is not given a new picture; the error goes to the application's handler
    // instead of the caller.
    FHost.application->HandleException(e);
  }
}

void TForm1::LoadStoredGlyph(Control button, const char* name) {
  try {
    FView.LoadGlyph(button, StoredItemStream(name).Bytes());
  } catch (const std::exception& e) {
    FHost.application->HandleException(e);
  }
}

}  // namespace pavorik
