#pragma once
// Form1's components as reading its stored description creates them: the video and the
// discovery endpoint, the form state store and the logic with its resource store, with
// their stored properties, hooked to the form when loading ends. Taking them down frees
// them in an order where nothing calls into a part already gone. Every window's program
// builds on it; only what is the window toolkit's own stays there.
#include <functional>
#include <memory>

#include "formstate/zel_form_sr.h"
#include "platform/application.h"
#include "platform/dispatcher.h"
#include "platform/form.h"
#include "udp/adapter_source.h"
#include "udp/zel_udps.h"
#include "update/web_update.h"
#include "viewer/view.h"
#include "viewer/viewer_logic.h"

namespace pavorik {

struct Form1Host {
  std::shared_ptr<Dispatcher> dispatcher;
  std::shared_ptr<Application> application;
  std::shared_ptr<AdapterSource> adapters;  // null: the system's adapters
  TFormStateServices formState;             // empty members: the real ones
  UpdateSettings update;
  std::function<void()> openWizard;  // shows the update wizard modally
};

class Form1Components {
 public:
  // Creates the components on form (which owns them) and the logic on view, and sets the
  // form's own close handlers. Loading has not ended yet: nothing is hooked.
  Form1Components(TForm& form, MainView& view, Form1Host host);
  ~Form1Components();
  Form1Components(const Form1Components&) = delete;
  Form1Components& operator=(const Form1Components&) = delete;

  // Reading ends: each component hooks the form's events over the form's own handlers.
  void Loaded();
  // FormCreate; what it throws goes to the application's handler.
  void FormCreate();

  // Closing ended, first step: the endpoints stop while the message loop's work still
  // runs, so that their threads' last calls are handled.
  void StopEndpoints();
  // Last step, after the form's destroy event has been fired (the store saved the
  // geometry then): the store gives the form's handlers back, the logic lets go of the
  // picture and the endpoints' events, the endpoints go in the reverse order of their
  // hooking. The caller clears its own control events first.
  void Release();

  ViewerLogic& Logic() { return *logic_; }
  TZelUDPS& ZelUDPS1() { return *zelUDPS1_; }
  TZelUDPS& ZelUDPS2() { return *zelUDPS2_; }
  TZelFormSR& ZelFormSR1() { return *zelFormSR1_; }

 private:
  TForm& form_;
  MainView& view_;
  std::shared_ptr<Application> application_;
  std::unique_ptr<TZelUDPS> zelUDPS1_;
  std::unique_ptr<TZelUDPS> zelUDPS2_;
  std::unique_ptr<TZelFormSR> zelFormSR1_;
  std::unique_ptr<ViewerLogic> logic_;  // TForm1 and mxStorage1
};

}  // namespace pavorik
