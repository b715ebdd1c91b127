/*
 * Puts the form logic TForm1 and its resource store behind ViewerLogic, so a window reaches the
 * logic only through this class. The constructor loads the embedded store and builds a host from
 * the dispatcher, the application, a steady clock, local time, the update settings and the wizard
 * callback. It then creates TForm1 on the view, the two endpoints and the store. Next it wraps the
 * first endpoint's callbacks so that a frame observer can follow what the form shows. After that
 * the window forwards its form events, and every control event goes through Handle, which picks
 * the matching TForm1 handler.
 */
#include "viewer/viewer_logic.h"

#include <ctime>
#include <stdexcept>

#include "resources/embedded_storage.h"
#include "storage/mxstorage.h"
#include "viewer/form1.h"
#include "viewer/frame_texts.h"
#include "viewer/jpeg_decoder.h"

namespace pavorik {

// Members are destroyed in reverse order of declaration, so Form1 goes before mxStorage1, which it
// holds by reference. Moving mxStorage1 below Form1 would destroy the store first.
struct ViewerLogic::Impl {
  // application is initialised as a copy of app before the body moves app into the host, so both
  // hold the application.
  Impl(std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<Application> app, MainView& theView, UdpEndpoint& udps1,
       UdpEndpoint& udps2, TComponent* owner, UpdateSettings update, std::function<void()> openWizard)
      : application(app), view(theView), mxStorage1(owner) {
    mxStorage1.SetName("mxStorage1");
    std::string error;
    // A store that fails to load is only reported. Construction goes on, and the form is still
    // built on mxStorage1.
    if (!LoadEmbeddedStorage(mxStorage1, &error))
      application->HandleException(std::runtime_error("mxStorage1: " + error));
    ViewerHost host{std::move(dispatcher), std::move(app),    std::make_shared<SteadyClock>(),
                    &LocalTimeNow,         std::move(update), std::move(openWizard)};
    Form1 = std::make_unique<TForm1>(std::move(host), theView, udps1, udps2, mxStorage1);
    // The wrapping takes whatever handlers udps1 holds at this moment, so it has to run after
    // TForm1 is built. Only the first endpoint is watched.
    WatchVideoEndpoint(udps1);
  }

  // After the logic's own handlers: a frame from the attached camera while the display
  // runs has been through ShowFrame.
  void WatchVideoEndpoint(UdpEndpoint& video) {
    // The previous handler is moved into the lambda and runs first. The form therefore finishes
    // with the packet, and LastFrameReport is up to date before the observer reads it. Packets
    // from peers other than CamIP, and packets that arrive while the display is paused, reach no
    // observer.
    video.OnGetPacketUDP = [this, show = std::move(video.OnGetPacketUDP)](
                               TObject* sender, const std::string& packet, const std::string& hex,
                               const std::string& peer, const std::string& port, std::string& response) {
      show(sender, packet, hex, peer, port, response);
      if (observer && peer == Form1->CamIP && !Form1->DisplayPaused) {
        const FrameReport& report = Form1->LastFrameReport;
        observer->FrameShown({peer, packet, report.damaged, report.decodeTime});
      }
    };
    video.OnUDPStatus = [this, status = std::move(video.OnUDPStatus)](TObject* sender, bool active, int error,
                                                                      const std::string& text) {
      status(sender, active, error, text);
      // Only a status with active false counts as a stop, and the observer hears of it after the
      // form's own status handler.
      if (observer && !active) observer->ServersStopped();
    };
  }

  std::shared_ptr<Application> application;
  MainView& view;
  TmxStorage mxStorage1;
  std::unique_ptr<TForm1> Form1;
  Picture startPicture;  // the idle wallpaper until the logic shows a picture of its own
  // Not owned. Null means no notifications.
  FrameObserver* observer = nullptr;
};

ViewerLogic::ViewerLogic(std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<Application> app, MainView& view,
                         UdpEndpoint& ZelUDPS1, UdpEndpoint& ZelUDPS2, TComponent* owner, UpdateSettings update,
                         std::function<void()> openWizard)
    : impl_(std::make_unique<Impl>(std::move(dispatcher), std::move(app), view, ZelUDPS1, ZelUDPS2, owner,
                                   std::move(update), std::move(openWizard))) {}

// Defined here, where Impl is complete, because unique_ptr<Impl> needs the full type to delete it.
ViewerLogic::~ViewerLogic() = default;

// Each of the three store items is optional, and a missing one is skipped without a report. Any
// exception, such as a failed decode, jumps to the catch. If the wallpaper fails, the two glyphs
// after it are not loaded.
void ViewerLogic::ShowStartPictures() {
  TmxStorage& store = impl_->mxStorage1;
  MainView& view = impl_->view;
  try {
    if (TmxStoredItem* item = store.ItemByName("cam_wallpaper")) {
      JpegDecoder decoder;
      std::string error;
      // The wallpaper is decoded into the Impl member rather than a local, so the picture stays
      // alive after this call returns.
      if (!decoder.Decode(item->AsStream().Bytes(), impl_->startPicture, error))
        throw std::runtime_error("cam_wallpaper: " + error);
      view.SetPicture(impl_->startPicture);
    }
    if (TmxStoredItem* item = store.ItemByName("FlashON")) view.LoadGlyph(Control::btnFlash, item->AsStream().Bytes());
    if (TmxStoredItem* item = store.ItemByName("GRAYSCALE_ON"))
      view.LoadGlyph(Control::btnGrayscale, item->AsStream().Bytes());
  } catch (const std::exception& e) {
    impl_->application->HandleException(e);
  }
}

// Only the pointer is stored. Passing null stops all notifications.
void ViewerLogic::SetFrameObserver(FrameObserver* observer) { impl_->observer = observer; }

void ViewerLogic::FormCreate() { impl_->Form1->FormCreate(); }
void ViewerLogic::FormCloseQuery(TObject* Sender, bool& CanClose) { impl_->Form1->FormCloseQuery(Sender, CanClose); }
void ViewerLogic::FormResize() { impl_->Form1->FormResize(); }

// Any control and event pair not listed here is ignored without a report.
void ViewerLogic::Handle(Control c, ViewEvent e) {
  TForm1& f = *impl_->Form1;
  switch (e) {
    case ViewEvent::Click:
      switch (c) {
        case Control::btnSrvStart: f.btnSrvStartClick(); break;
        case Control::Button3: f.Button3Click(); break;
        case Control::btnSnapshot: f.btnSnapshotClick(); break;
        case Control::Button1: f.Button1Click(); break;
        case Control::Button2: f.Button2Click(); break;
        case Control::btnPictureOptionsSET: f.btnPictureOptionsSETClick(); break;
        case Control::Button4: f.Button4Click(); break;
        // The four picture-option radio buttons fall through to one shared handler.
        case Control::rbSaturation:
        case Control::rbContrast:
        case Control::rbBrightness:
        case Control::rbSharpness: f.rbSaturationClick(); break;
        case Control::rbJpegQuality: f.rbJpegQualityClick(); break;
        case Control::btnFlash: f.btnFlashClick(); break;
        case Control::btnGrayscale: f.btnGrayscaleClick(); break;
        case Control::btnColorBars: f.btnColorBarsClick(); break;
        case Control::btnFlipHorizontal: f.btnFlipHorizontalClick(); break;
        case Control::SpeedButton1:
          f.SpeedButton1Click();
          // DisplayPaused is read after the click handler has run, so the observer hears
          // CameraPictureHidden only when this click left the display paused.
          if (f.DisplayPaused && impl_->observer) impl_->observer->CameraPictureHidden();
          break;
        default: break;
      }
      break;
    case ViewEvent::DblClick:
      if (c == Control::LV1) f.LV1DblClick();
      break;
    case ViewEvent::Resize:
      if (c == Control::LV1) f.LV1Resize();
      break;
    case ViewEvent::Change:
      if (c == Control::cbResolution) f.cbResolutionChange();
      break;
  }
}

}  // namespace pavorik
