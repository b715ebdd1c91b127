/*
 * Creates the form's components the way reading a stored form would: the two endpoints, the form
 * state store and the logic, each in loading state with its stored properties. Loaded ends loading
 * for each, and only then do they hook the form's events. StopEndpoints and Release take them
 * down: the store goes first, then the logic, then the endpoints in reverse order. Release acts
 * once, since it returns when the logic is already gone.
 */
#include "viewer/form1_components.h"

#include <stdexcept>

namespace pavorik {
namespace {

// A component read in with its form: its stored properties applied while loading.
void ApplyEndpointProperties(TZelUDPS& endpoint, const char* name, const char* rxPort) {
  endpoint.BeginLoading();
  endpoint.SetName(name);
  endpoint.SetUDPRxPort(rxPort);
  endpoint.SetUDPTxPort("0");
  endpoint.SetUDPBroadcast(true);
}

}  // namespace

Form1Components::Form1Components(TForm& form, MainView& view, Form1Host host)
    : form_(form), view_(view), application_(host.application) {
  // A null adapter source means the system's adapters.
  std::shared_ptr<AdapterSource> adapters = host.adapters ? host.adapters : SystemAdapterSource();
  zelUDPS1_ = std::make_unique<TZelUDPS>(&form, EndpointHost{host.dispatcher, application_, adapters});
  ApplyEndpointProperties(*zelUDPS1_, "ZelUDPS1", "3344");
  zelUDPS2_ = std::make_unique<TZelUDPS>(&form, EndpointHost{host.dispatcher, application_, adapters});
  ApplyEndpointProperties(*zelUDPS2_, "ZelUDPS2", "3346");

  zelFormSR1_ = std::make_unique<TZelFormSR>(&form, *application_, host.formState);
  zelFormSR1_->BeginLoading();
  zelFormSR1_->SetName("ZelFormSR1");
  zelFormSR1_->SetIniFileName(TZelFormSR::kAppIniName);
  zelFormSR1_->SetTypeIniName(TApplicationIniName::asAppIniName);

  logic_ = std::make_unique<ViewerLogic>(host.dispatcher, application_, view, *zelUDPS1_, *zelUDPS2_, &form,
                                         std::move(host.update), std::move(host.openWizard));
  ViewerLogic& logic = *logic_;
  // The handler holds a reference to the logic; Release clears it before the logic is freed.
  form.OnCloseQuery = [&logic](TObject* sender, bool& canClose) { logic.FormCloseQuery(sender, canClose); };
  form.OnClose = [](TObject*, TCloseAction&) {};  // FormClose does nothing
}

Form1Components::~Form1Components() { Release(); }

void Form1Components::Loaded() {
  zelUDPS1_->Loaded();
  zelUDPS2_->Loaded();
  zelFormSR1_->Loaded();
}

void Form1Components::FormCreate() {
  try {
    logic_->FormCreate();
  } catch (const std::exception& e) {
    application_->HandleException(e);
  }
}

void Form1Components::StopEndpoints() {
  for (TZelUDPS* endpoint : {zelUDPS1_.get(), zelUDPS2_.get()}) {
    // Release may have freed the endpoints already.
    if (!endpoint) continue;
    try {
      endpoint->SetUDPActive(false);
    } catch (const std::exception& e) {
      application_->HandleException(e);
    }
  }
}

void Form1Components::Release() {
  // A second call, e.g. from the destructor after an explicit Release, does nothing.
  if (!logic_) return;
  zelFormSR1_.reset();
  form_.OnCloseQuery = nullptr;
  form_.OnClose = nullptr;
  form_.OnShow = nullptr;
  form_.OnDestroy = nullptr;
  // The picture shown is the logic's buffer.
  view_.ClearPicture();
  logic_.reset();
  zelUDPS2_.reset();
  zelUDPS1_.reset();
}

}  // namespace pavorik
