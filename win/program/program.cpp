#include "win/program/program.h"

#include <commctrl.h>

#include <chrono>

#include "udp/endpoint_thread.h"
#include "win/update/update_wizard.h"

namespace pavorik {

Program::Program(ProgramConfig config) {
  // The list view, track bar, status bar and the other common controls.
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  HINSTANCE instance = config.instance ? config.instance : GetModuleHandleW(nullptr);

  dispatcher_ = std::make_shared<Win32Dispatcher>();
  application_ = config.application ? config.application : std::make_shared<Win32Application>();
  dispatcher_->SetExceptionHandler([app = application_.get()](const std::exception& e) { app->HandleException(e); });

  // The window and its components, as reading its stored description creates them.
  window_ = std::make_unique<Win32MainWindow>(instance);
  application_->SetMainWindow(window_->Handle());
  window_->OnException = [app = application_.get()](const std::exception& e) { app->HandleException(e); };

  components_ = std::make_unique<Form1Components>(
      *window_, *window_,
      Form1Host{dispatcher_, application_, config.adapters, config.formState, config.update,
                [this, settings = config.update] { ExecuteUpdateWizard(window_->Handle(), settings); }});
  ViewerLogic& logic = components_->Logic();
  window_->OnFormResize = [&logic] { logic.FormResize(); };
  window_->OnControlEvent = [&logic](Control c, ViewEvent e) { logic.Handle(c, e); };
  logic.ShowStartPictures();

  components_->Loaded();
  components_->FormCreate();
}

void Program::Show() {
  window_->Show();
  shown_ = true;
}

void Program::Handle(MSG& message) {
  if (window_->PreTranslate(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

bool Program::WindowClosed() const {
  const HWND handle = window_->Handle();
  return shown_ && (!IsWindow(handle) || !IsWindowVisible(handle));
}

int Program::Exec() {
  MSG message;
  while (!quit_ && !WindowClosed()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {  // WM_QUIT, or a failure that would repeat for ever
      quit_ = true;
      exit_code_ = got == 0 ? static_cast<int>(message.wParam) : 1;
      break;
    }
    Handle(message);
  }
  Finish();
  return exit_code_;
}

bool Program::PumpMessages() {
  MSG message;
  while (!quit_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit_ = true;
      exit_code_ = static_cast<int>(message.wParam);
      break;
    }
    Handle(message);
  }
  return !quit_ && !WindowClosed();
}

void Program::Finish() {
  if (finished_) return;
  finished_ = true;
  // Still in the loop's world: the endpoints' stop waits handle the threads' last calls.
  if (IsWindow(window_->Handle()) && IsWindowVisible(window_->Handle()))
    SendMessageW(window_->Handle(), WM_CLOSE, 0, 0);
  components_->StopEndpoints();
  application_->SetTerminated();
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
  components_.reset();
  window_.reset();
}

Program::~Program() { Finish(); }

}  // namespace pavorik
