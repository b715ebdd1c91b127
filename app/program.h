#pragma once
// The program as it starts: the application's settings, Form1 with its components read
// in (the two endpoints, the form state store, the resource store, the timers) and its
// logic wired to the controls, then FormCreate. Taking it down again stops the
// endpoints while the loop's events still run, saves the geometry and frees the parts
// in an order where nothing calls into a part already gone.
#include <QString>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/qt_application.h"
#include "app/qt_dispatcher.h"
#include "app/viewing_controls.h"
#include "formstate/zel_form_sr.h"
#include "udp/adapter_source.h"
#include "udp/zel_udps.h"
#include "viewer/form1_components.h"
#include "viewer/viewer_logic.h"

class QApplication;

namespace pavorik {

// Hints on with a 100 ms delay, and the window style. Call once after the QApplication.
void SetUpApplication(QApplication& app);

// Why a window cannot be shown here (no display at all), or empty when it can.
std::string MissingDisplayReason();

struct ProgramConfig {
  std::shared_ptr<AdapterSource> adapters;     // null: the system's adapters
  std::shared_ptr<QtApplication> application;  // null: a plain QtApplication
  TFormStateServices formState;                // empty members: the real ones
  // Where the update check and the wizard ask. The program sets the build's server;
  // the default names none, so that the demo and tests never leave the machine.
  UpdateSettings update = UpdateSettingsWithoutServer();
};

class Program {
 public:
  // Needs a QApplication. Creates Form1 and runs FormCreate; the window is not shown yet.
  explicit Program(ProgramConfig config = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Shows the window (the form state store restores its geometry first).
  void Show();
  // Runs the message loop until the window closes, then takes the program down.
  int Exec();
  // Closing ended: stops what still runs and frees the parts. Idempotent; the
  // destructor calls it too.
  void Finish();

  MainWindow& Window() { return *window_; }
  ViewerLogic& Logic() { return components_->Logic(); }
  TZelUDPS& ZelUDPS1() { return components_->ZelUDPS1(); }
  TZelUDPS& ZelUDPS2() { return components_->ZelUDPS2(); }
  TZelFormSR& ZelFormSR1() { return components_->ZelFormSR1(); }
  QtDispatcher& Dispatcher() { return *dispatcher_; }
  QtApplication& App() { return *application_; }
  ViewingControls& Viewing() { return *viewing_; }

 private:
  std::shared_ptr<QtDispatcher> dispatcher_;
  std::shared_ptr<QtApplication> application_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<Form1Components> components_;
  std::unique_ptr<ViewingControls> viewing_;  // recording, statistics, fit, full screen, turns
  bool finished_ = false;
};

}  // namespace pavorik
