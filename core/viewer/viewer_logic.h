#pragma once
// Form1's logic (TForm1) and the resource store it reads, behind a narrow front: a
// window maps its control events to the handlers here, and needs none of the logic's
// headers. Both the Qt window and a native one drive the logic through it.
#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/component.h"
#include "platform/dispatcher.h"
#include "udp/udp_endpoint.h"
#include "update/web_update.h"
#include "viewer/frame_observer.h"
#include "viewer/view.h"
#include "viewer/view_event.h"

namespace pavorik {

class ViewerLogic {
 public:
  // Reads the resource store mxStorage1 (owned by owner) and builds the logic on the
  // view and the two endpoints. A store that cannot be read is reported to app. The
  // update check asks the server of update; openWizard shows the update wizard.
  ViewerLogic(std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<Application> app, MainView& view,
              UdpEndpoint& ZelUDPS1, UdpEndpoint& ZelUDPS2, TComponent* owner, UpdateSettings update,
              std::function<void()> openWizard);
  ~ViewerLogic();
  ViewerLogic(const ViewerLogic&) = delete;
  ViewerLogic& operator=(const ViewerLogic&) = delete;

  // The design's start pictures: the idle wallpaper and the glyphs of the two switches
  // whose pictures the store holds.
  void ShowStartPictures();

  void FormCreate();
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormResize();
  // A control's event, to its handler.
  void Handle(Control c, ViewEvent e);

  // Told of each frame of the attached camera that went through the display, and of
  // the video endpoint stopping; null for none. It must outlive the logic or be unset.
  void SetFrameObserver(FrameObserver* observer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pavorik
