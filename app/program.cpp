#include "app/program.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "udp/endpoint_thread.h"
#include "update/update_wizard.h"

namespace pavorik {
namespace {

constexpr int kHintPauseMs = 100;

// Hints show 100 ms after the mouse rests on a control.
class HintStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// A component read in with its form: its stored properties applied while loading.
void ApplyEndpointProperties(TZelUDPS& endpoint, const char* name, const char* rxPort) {
  endpoint.BeginLoading();
  endpoint.SetName(name);
  endpoint.SetUDPRxPort(rxPort);
  endpoint.SetUDPTxPort("0");
  endpoint.SetUDPBroadcast(true);
}

}  // namespace

void SetUpApplication(QApplication& app) {
  app.setApplicationName("Pavorik");
  // The name of the launcher entry, which the desktop matches the window with.
  QGuiApplication::setDesktopFileName(PAVORIK_APP_ID);
  QStyle* base = QStyleFactory::create("Fusion");
  // Hints are on for every control that has one; the window is its own taskbar entry,
  // as any top-level Qt window is.
  app.setStyle(new HintStyle(base));
}

std::string MissingDisplayReason() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (set("QT_QPA_PLATFORM") || set("WAYLAND_DISPLAY")) return std::string();
  if (!set("DISPLAY"))
    return "No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the window cannot be shown. "
           "Start it from a desktop session, or under a virtual display (for example xvfb-run).";
  // A local X display ":N" must have its socket; Qt would end the process otherwise.
  std::string display = std::getenv("DISPLAY");
  if (display.rfind(':', 0) == 0) {
    const std::string number =
        display.substr(1, display.find('.') == std::string::npos ? std::string::npos : display.find('.') - 1);
    const std::filesystem::path socket = "/tmp/.X11-unix/X" + number;
    std::error_code error;
    if (!number.empty() && !std::filesystem::exists(socket, error))
      return "No display: DISPLAY is " + display + " but no X server listens there (" + socket.string() + ").";
  }
  return std::string();
}

Program::Program(ProgramConfig config) {
  dispatcher_ = std::make_shared<QtDispatcher>();
  application_ = config.application ? config.application : std::make_shared<QtApplication>();
  dispatcher_->SetExceptionHandler([app = application_.get()](const std::exception& e) { app->HandleException(e); });
  std::shared_ptr<AdapterSource> adapters = config.adapters ? config.adapters : SystemAdapterSource();

  // The window and its components, as reading its stored description creates them.
  window_ = std::make_unique<MainWindow>();
  application_->SetMainWindow(window_.get());
  window_->OnException = [app = application_.get()](const std::exception& e) { app->HandleException(e); };

  zelUDPS1_ = std::make_unique<TZelUDPS>(window_.get(), EndpointHost{dispatcher_, application_, adapters});
  ApplyEndpointProperties(*zelUDPS1_, "ZelUDPS1", "3344");
  zelUDPS2_ = std::make_unique<TZelUDPS>(window_.get(), EndpointHost{dispatcher_, application_, adapters});
  ApplyEndpointProperties(*zelUDPS2_, "ZelUDPS2", "3346");

  zelFormSR1_ = std::make_unique<TZelFormSR>(window_.get(), *application_, config.formState);
  zelFormSR1_->BeginLoading();
  zelFormSR1_->SetName("ZelFormSR1");
  zelFormSR1_->SetIniFileName(TZelFormSR::kAppIniName);
  zelFormSR1_->SetTypeIniName(TApplicationIniName::asAppIniName);

  logic_ = std::make_unique<ViewerLogic>(
      dispatcher_, application_, *window_, *zelUDPS1_, *zelUDPS2_, window_.get(), config.update,
      [this, settings = config.update] { ExecuteUpdateWizard(window_.get(), settings); });
  Wire();
  viewing_ = std::make_unique<ViewingControls>(*window_, dispatcher_,
                                               MakeViewingSettings(*application_, *zelFormSR1_, *window_));
  logic_->SetFrameObserver(&viewing_->Features());
  logic_->ShowStartPictures();

  // Reading ends: each component hooks the form's events over the form's own handlers.
  zelUDPS1_->Loaded();
  zelUDPS2_->Loaded();
  zelFormSR1_->Loaded();

  try {
    logic_->FormCreate();
  } catch (const std::exception& e) {
    application_->HandleException(e);
  }
}

void Program::Wire() {
  ViewerLogic& logic = *logic_;
  MainWindow& w = *window_;
  w.OnCloseQuery = [&logic](TObject* sender, bool& canClose) { logic.FormCloseQuery(sender, canClose); };
  w.OnClose = [](TObject*, TCloseAction&) {};  // FormClose does nothing
  w.OnFormResize = [&logic] { logic.FormResize(); };
  w.OnControlEvent = [&logic](Control c, ViewEvent e) { logic.Handle(c, e); };
}

void Program::Show() { window_->show(); }

int Program::Exec() {
  const int code = QApplication::exec();
  Finish();
  return code;
}

void Program::Finish() {
  if (finished_) return;
  finished_ = true;
  // Still in the loop's world: the endpoints' stop waits handle the threads' last calls.
  if (window_->isVisible()) window_->close();
  for (TZelUDPS* endpoint : {zelUDPS1_.get(), zelUDPS2_.get()}) {
    try {
      endpoint->SetUDPActive(false);
    } catch (const std::exception& e) {
      application_->HandleException(e);
    }
  }
  application_->SetTerminated();
  // A recording still open is completed; the store then saves the normal geometry.
  logic_->SetFrameObserver(nullptr);
  viewing_.reset();
  // Destruction: the store saves the geometry while the window still exists.
  window_->FireDestroy();
  // The store gives the form's handlers back; then nothing may reach the logic.
  zelFormSR1_.reset();
  window_->OnControlEvent = nullptr;
  window_->OnFormResize = nullptr;
  window_->OnCloseQuery = nullptr;
  window_->OnShow = nullptr;
  window_->OnDestroy = nullptr;
  // The picture shown is the logic's buffer; the logic lets go of the endpoints' events
  // before the endpoints go.
  window_->ClearPicture();
  logic_.reset();
  // In the reverse order of their hooking, so each gives the form back the handler it found.
  zelUDPS2_.reset();
  zelUDPS1_.reset();
  dispatcher_->Shutdown();
  // Client send threads live about a second; none may outlive the dispatcher they call.
  EndpointThread::WaitForAll(std::chrono::seconds(3));
  application_->SetMainWindow(nullptr);
  window_.reset();
}

Program::~Program() { Finish(); }

}  // namespace pavorik
