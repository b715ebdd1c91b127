#pragma once
// The Windows program as it starts: the common controls, Form1 (the Win32 main window)
// with its components read in and its logic wired to the controls, then FormCreate; the
// message loop; and taking it down in an order where nothing calls into a part already
// gone.
#include <windows.h>

#include <memory>

#include "formstate/zel_form_sr.h"
#include "platform/win32_dispatcher.h"
#include "udp/adapter_source.h"
#include "update/web_update.h"
#include "viewer/form1_components.h"
#include "win/program/win32_application.h"
#include "win/view/main_window.h"

namespace pavorik {

struct ProgramConfig {
  std::shared_ptr<AdapterSource> adapters;        // null: the system's adapters
  std::shared_ptr<Win32Application> application;  // null: a plain Win32Application
  TFormStateServices formState;                   // empty members: the registry of the user
  // Where the update check and the wizard ask. The program sets the build's server; the
  // default names none, so that the demo and tests never leave the machine.
  UpdateSettings update = UpdateSettingsWithoutServer();
  HINSTANCE instance = nullptr;  // null: the program file's own
};

class Program {
 public:
  // On the thread that runs the window. Creates Form1 and runs FormCreate; the window
  // is not shown yet.
  explicit Program(ProgramConfig config = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Shows the window (the form state store restores its geometry first).
  void Show();
  // Runs the message loop until the window closes, then takes the program down.
  int Exec();
  // Handles the messages waiting now, as the loop does; false once the loop is over
  // (the window closed or the thread was told to quit).
  bool PumpMessages();
  // Closing ended: stops what still runs and frees the parts. Idempotent; the
  // destructor calls it too.
  void Finish();

  Win32MainWindow& Window() { return *window_; }
  ViewerLogic& Logic() { return components_->Logic(); }
  TZelUDPS& ZelUDPS1() { return components_->ZelUDPS1(); }
  TZelUDPS& ZelUDPS2() { return components_->ZelUDPS2(); }
  TZelFormSR& ZelFormSR1() { return components_->ZelFormSR1(); }
  Win32Dispatcher& Dispatcher() { return *dispatcher_; }
  Win32Application& App() { return *application_; }

 private:
  // One message through the window's keyboard handling (tab order, Enter) and on to its
  // window procedure.
  void Handle(MSG& message);
  bool WindowClosed() const;

  std::shared_ptr<Win32Dispatcher> dispatcher_;
  std::shared_ptr<Win32Application> application_;
  std::unique_ptr<Win32MainWindow> window_;
  std::unique_ptr<Form1Components> components_;
  bool shown_ = false;
  bool quit_ = false;
  int exit_code_ = 0;
  bool finished_ = false;
};

}  // namespace pavorik
