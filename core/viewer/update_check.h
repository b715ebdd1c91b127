#pragma once
// TUpdateCheck: the main window's background update check and status bar panel 3.
// Start runs the check on a worker thread of its own; the worker reports through the
// dispatcher (the update-check message) and the rest runs on the window's thread.
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatcher.h"
#include "update/web_update.h"
#include "viewer/view.h"

namespace pavorik {

class TUpdateCheck {
 public:
  static constexpr int kPanel = 3;
  static constexpr unsigned WM_UPDATE_CHECK = 0x0400 + 100;  // 1124

  // openWizard shows the update wizard modally and returns when it is closed.
  TUpdateCheck(std::shared_ptr<Dispatcher> dispatcher, MainView& view, UpdateSettings settings,
               std::function<void()> openWizard);
  // Window's thread. A check still running is abandoned: its report is dropped.
  ~TUpdateCheck();
  TUpdateCheck(const TUpdateCheck&) = delete;
  TUpdateCheck& operator=(const TUpdateCheck&) = delete;

  // Window's thread, when a check against a named server failed: its reason. Panel 3
  // shows only that the check failed, so the reason goes here (standard error).
  std::function<void(const std::string&)> OnCheckFailed;

  // Window's thread. Starts the worker and returns at once; nobody waits for the worker.
  void Start();
  // Window's thread, on the update-check message: only the first one has an effect.
  void WMUpdateCheck();
  void ShowUpdateState();
  // A click on a status bar panel: panel 3 opens the wizard, whatever the check found.
  void StatusBar1PanelClick(int PanelIndex);
  // The wizard's update component asks before restarting the program: always allowed.
  static void WebUpdate1AppRestart(bool& Allow);

  // "ver: " + major.minor.build of the running version.
  std::string VersionText() const;

  bool UpdateAvailable() const { return UpdateAvailable_; }
  const std::string& NewVersionText() const { return NewVersionText_; }
  bool UpdateMessageSeen() const { return UpdateMessageSeen_; }

 private:
  // The worker reaches the window only through this, and only on the window's thread.
  struct Link {
    TUpdateCheck* owner = nullptr;
  };

  std::shared_ptr<Dispatcher> dispatcher_;
  MainView& view_;
  UpdateSettings settings_;
  std::function<void()> openWizard_;
  std::shared_ptr<Link> link_;

  bool UpdateAvailable_ = false;
  std::string NewVersionText_;
  bool UpdateMessageSeen_ = false;
};

}  // namespace pavorik
