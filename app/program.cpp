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
  // The window and its components, as reading its stored description creates them.
  window_ = std::make_unique<MainWindow>();
  application_->SetMainWindow(window_.get());
  window_->OnException = [app = application_.get()](const std::exception& e) { app->HandleException(e); };

  components_ = std::make_unique<Form1Components>(
      *window_, *window_,
      Form1Host{dispatcher_, application_, config.adapters, config.formState, config.update,
                [this, settings = config.update] { ExecuteUpdateWizard(window_.get(), settings); }});
  ViewerLogic& logic = components_->Logic();
  window_->OnFormResize = [&logic] { logic.FormResize(); };
  window_->OnControlEvent = [&logic](Control c, ViewEvent e) { logic.Handle(c, e); };
  viewing_ = std::make_unique<ViewingControls>(*window_, dispatcher_,
                                               MakeViewingSettings(*application_, ZelFormSR1(), *window_));
  logic.SetFrameObserver(&viewing_->Features());
  logic.ShowStartPictures();

  components_->Loaded();
  components_->FormCreate();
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
  components_->StopEndpoints();
  application_->SetTerminated();
  // A recording still open is completed; the store then saves the normal geometry.
  components_->Logic().SetFrameObserver(nullptr);
  viewing_.reset();
  // Destruction: the store saves the geometry while the window still exists.
  window_->FireDestroy();
  // Then nothing may reach the logic.
  window_->OnControlEvent = nullptr;
  window_->OnFormResize = nullptr;
  components_->Release();
  dispatcher_->Shutdown();
  // Client send threads live about a second; none may outlive the dispatcher they call.
  EndpointThread::WaitForAll(std::chrono::seconds(3));
  application_->SetMainWindow(nullptr);
  window_.reset();
}

Program::~Program() { Finish(); }

}  // namespace pavorik
