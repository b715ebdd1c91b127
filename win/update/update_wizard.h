#pragma once
// The update wizard as a native modal dialog: it checks for an update as soon as it opens,
// shows what it found, downloads the update with a progress bar and a Cancel button,
// checks and installs it (the running program file is renamed aside and the new one put
// in its place) and restarts the program. The work runs on a thread of its own in
// TWebUpdate; it reaches the dialog only through messages posted to it, so the window's
// thread never waits for the network.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "update/web_update.h"

namespace pavorik {

class UpdateWizard {
 public:
  enum class Stage { Idle, Checking, Offered, Current, CheckFailed, Downloading, Installing, Failed, Done };
  // The controls' ids; the action button is the default one, so Enter presses it.
  static constexpr int kActionId = IDOK;
  static constexpr int kCancelId = IDCANCEL;
  static constexpr int kTextId = 1001;
  static constexpr int kProgressId = 1002;
  static constexpr int kSidePictureId = 1003;

  // Installs into programFolder. The check starts when the dialog opens.
  UpdateWizard(UpdateSettings settings, std::filesystem::path programFolder);
  // Closes a dialog still open; a step still running is abandoned and its result dropped.
  ~UpdateWizard();
  UpdateWizard(const UpdateWizard&) = delete;
  UpdateWizard& operator=(const UpdateWizard&) = delete;

  // Starts the program anew after an update; true when it was started. The default
  // starts this program file again and closes the program: WM_CLOSE to the dialog's owner
  // (the main window, which closes as on the user's close), WM_QUIT when it has none.
  void SetRestarter(std::function<bool()> restart);

  // Shows the dialog modally over owner (which may be null) and returns when it is closed:
  // IDOK after a restart, IDCANCEL when the user closed it, -1 when it could not be made.
  INT_PTR Execute(HWND owner);
  // Opens the dialog without a message loop of its own; the caller's loop drives it
  // (IsDialogMessageW). Closing destroys the window and sets result().
  bool Open(HWND owner);

  HWND window() const { return window_; }
  Stage stage() const { return stage_; }
  INT_PTR result() const { return result_; }
  const std::string& message() const { return message_; }  // the page's text

 private:
  struct Job;

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Create(HWND window);
  void DestroyControls();
  void Command(int id);
  void Reject();
  void End(INT_PTR result);
  void RunDelivered();

  void StartCheck();
  void StartDownload();
  void Restart();
  void Show(Stage stage, const std::string& text);
  void SetProgress(int permille);

  UpdateSettings settings_;
  std::filesystem::path programFolder_;
  std::filesystem::path programFile_;
  std::function<bool()> restart_;
  std::shared_ptr<Job> job_;
  Stage stage_ = Stage::Idle;
  std::string message_;
  bool modal_ = false;
  INT_PTR result_ = 0;

  HWND window_ = nullptr;
  HWND text_ = nullptr;
  HWND progress_ = nullptr;
  HWND action_ = nullptr;
  HWND cancel_ = nullptr;
  HFONT font_ = nullptr;
  HFONT titleFont_ = nullptr;
  HBITMAP sidePicture_ = nullptr;
};

// Shows the wizard modally over parent (the main window) for the running program's folder
// and returns when it is closed: the click on status bar panel 3. The Win32 form of the
// Linux window's ExecuteUpdateWizard(QWidget*, const UpdateSettings&).
void ExecuteUpdateWizard(HWND parent, const UpdateSettings& settings = {});

}  // namespace pavorik
