/*
 * Runs the update wizard as a dialog built from an empty template, with its controls made in code.
 * The check and the download each run on a detached thread that holds a share of the Job; results
 * come back as pieces of work queued in the Job plus a posted message, and RunDelivered runs them
 * on the window's thread, where Show moves the page to a new Stage. Detach, at closing or
 * destruction, drops the queue and all later deliveries and raises the cancel flag. An installed
 * update ends in Restart.
 */
#include "win/update/update_wizard.h"

#include <commctrl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/wide_text.h"
#include "update/staging_files.h"
#include "update/version.h"
#include "viewer/update_check.h"
#include "win/update/program_start.h"
#include "win/update/side_picture.h"
#include "update/wizard_check.h"
#include "update/wizard_texts.h"

namespace pavorik {
namespace {

// Posted by the worker when it has queued something for the dialog.
constexpr UINT kDeliverMessage = WM_APP + 7;

// Layout in pixels: the side picture left, the page right of it.
constexpr int kMargin = 11;
constexpr int kSideWidth = 116;
constexpr int kSideHeight = 201;
// Worked out: the page starts at x 138, the client area is 479 by 223, the buttons' top is 189,
// the progress bar's 165 and the text's 37, leaving the text 122 pixels high.
constexpr int kPageLeft = kMargin + kSideWidth + kMargin;
constexpr int kPageWidth = 330;
constexpr int kClientWidth = kPageLeft + kPageWidth + kMargin;
constexpr int kClientHeight = kMargin + kSideHeight + kMargin;
constexpr int kButtonHeight = 23;
constexpr int kButtonsTop = kClientHeight - kMargin - kButtonHeight;
constexpr int kProgressHeight = 16;
constexpr int kProgressTop = kButtonsTop - 8 - kProgressHeight;
constexpr int kTitleHeight = 20;
constexpr int kTextTop = kMargin + kTitleHeight + 6;

std::wstring WindowText(const std::string& utf8) {
  std::wstring text;
  for (const wchar_t c : WideFromUtf8(utf8)) {
    if (c == L'\n') text += L'\r';  // a static control breaks lines at CR LF
    text += c;
  }
  return text;
}

HWND Child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, int x, int y, int width,
           int height, HFONT font) {
  HWND child = CreateWindowExW(0, windowClass, text, WS_CHILD | style, x, y, width, height, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

HFONT Tahoma(int pixelHeight, int weight) {
  return CreateFontW(-pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

std::filesystem::path RunningProgramFile() {
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW fills the whole buffer when the name is cut short, so a length equal to
    // its size means another try with twice the room (260, 520, ...); 0 is a failure and gives an
    // empty path, which StartProgram refuses.
    const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0) return {};
    if (length < file.size()) return file.substr(0, length);
    file.resize(file.size() * 2);
  }
}

// An empty dialog; its controls are made in code when it opens.
struct alignas(4) EmptyDialogTemplate {
  // A DLGTEMPLATE with no items, followed by zero words for no menu, the default dialog class and
  // an empty title; a template must be DWORD-aligned. Its size stays zero until Create sets it.
  DLGTEMPLATE header;
  WORD menu = 0;
  WORD windowClass = 0;
  WORD title = 0;
};

}  // namespace

// What the dialog shares with its worker thread. The worker reaches the dialog only
// through Deliver, which drops everything once the dialog's window is gone.
struct UpdateWizard::Job {
  explicit Job(UpdateSettings settings) : update(std::move(settings)) {}

  void Deliver(std::function<void(UpdateWizard&)> work) {
    std::lock_guard lock(mutex);
    // Nothing is queued before Create sets window or after Detach clears it.
    if (!window) return;
    queue.push_back(std::move(work));
    PostMessageW(window, kDeliverMessage, 0, 0);
  }
  std::deque<std::function<void(UpdateWizard&)>> Take() {
    std::lock_guard lock(mutex);
    // The whole queue is taken under the lock and run outside it, so the worker's Deliver never
    // waits on the dialog's work.
    return std::exchange(queue, {});
  }
  void Detach() {
    std::lock_guard lock(mutex);
    window = nullptr;
    queue.clear();
    // The raised flag makes the download's progress callback answer false.
    cancel = true;
  }

  std::mutex mutex;
  HWND window = nullptr;                                 // under mutex
  std::deque<std::function<void(UpdateWizard&)>> queue;  // under mutex
  std::atomic<bool> cancel{false};
  TWebUpdate update;  // used by one step at a time
};

// job_ is built from settings_, which is declared earlier and so already set.
UpdateWizard::UpdateWizard(UpdateSettings settings, std::filesystem::path programFolder)
    : settings_(std::move(settings)),
      programFolder_(std::move(programFolder)),
      // Read now: once the update has put the new program file in place, this name is its.
      programFile_(RunningProgramFile()),
      job_(std::make_shared<Job>(settings_)) {
  // The default restarter reads window_ when it is called, from Restart on the window's thread
  // while the dialog still exists.
  restart_ = [this] {
    if (!StartProgram(programFile_)) return false;
    if (HWND owner = GetWindow(window_, GW_OWNER))
      PostMessageW(owner, WM_CLOSE, 0, 0);
    else
      PostQuitMessage(0);
    return true;
  };
}

UpdateWizard::~UpdateWizard() {
  // Detach comes first, so a worker still running can deliver nothing to a wizard being destroyed.
  job_->Detach();
  if (window_) DestroyWindow(window_);
}

void UpdateWizard::SetRestarter(std::function<bool()> restart) { restart_ = std::move(restart); }

INT_PTR UpdateWizard::Execute(HWND owner) {
  // One dialog per wizard at a time; DialogBoxIndirectParamW also returns -1 when the dialog
  // cannot be made.
  if (window_) return -1;
  modal_ = true;
  EmptyDialogTemplate dialog{};
  // Without DS_SETFONT the template carries no font; Create sets one through WM_SETFONT.
  dialog.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &dialog.header, owner, DialogProc,
                                 reinterpret_cast<LPARAM>(this));
}

bool UpdateWizard::Open(HWND owner) {
  if (window_) return false;
  modal_ = false;
  EmptyDialogTemplate dialog{};
  dialog.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), &dialog.header, owner, DialogProc,
                                    reinterpret_cast<LPARAM>(this)) != nullptr;
}

INT_PTR CALLBACK UpdateWizard::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* wizard = reinterpret_cast<UpdateWizard*>(lParam);
    // The wizard is kept in DWLP_USER; messages arriving before WM_INITDIALOG find nothing there
    // and get default handling.
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    wizard->Create(window);
    return FALSE;  // focus is set by Create
  }
  auto* wizard = reinterpret_cast<UpdateWizard*>(GetWindowLongPtrW(window, DWLP_USER));
  if (!wizard) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL with a zero notification code, the value of
      // BN_CLICKED, so they reach Reject just as the Cancel button does.
      if (HIWORD(wParam) == BN_CLICKED) wizard->Command(LOWORD(wParam));
      return TRUE;
    case kDeliverMessage: wizard->RunDelivered(); return TRUE;
    case WM_NCDESTROY:  // the controls are gone: their fonts and picture may go too
      wizard->job_->Detach();
      wizard->DestroyControls();
      return FALSE;
    default: return FALSE;
  }
}

void UpdateWizard::Create(HWND window) {
  window_ = window;
  {
    std::lock_guard lock(job_->mutex);
    // From here on the worker's deliveries are queued; before this they are dropped.
    job_->window = window;
  }
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  SetWindowTextW(window, WideFromUtf8(kWizardCaption).c_str());
  // Tahoma, 11 pixels (8 points), Central European; the page's title larger and bold.
  font_ = Tahoma(11, FW_NORMAL);
  titleFont_ = Tahoma(14, FW_BOLD);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  // The frame is grown from the wanted 479 by 223 client area by whatever caption and borders the
  // window's styles add.
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred over the owner, or over the screen's work area without one.
  RECT over{};
  if (HWND owner = GetWindow(window, GW_OWNER); !owner || !GetWindowRect(owner, &over))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
  SetWindowPos(window, nullptr, over.left + (over.right - over.left - width) / 2,
               over.top + (over.bottom - over.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  sidePicture_ = LoadWizardSidePicture();
  HWND side = Child(window, L"STATIC", nullptr, WS_VISIBLE | SS_BITMAP, kSidePictureId, kMargin, kMargin, kSideWidth,
                    kSideHeight, nullptr);
  // The static control shows the bitmap without owning it; DestroyControls deletes it once the
  // control is gone.
  if (sidePicture_) SendMessageW(side, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(sidePicture_));
  Child(window, L"STATIC", WideFromUtf8(kWizardTitle).c_str(), WS_VISIBLE | SS_LEFT, -1, kPageLeft, kMargin, kPageWidth,
        kTitleHeight, titleFont_);
  text_ = Child(window, L"STATIC", L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kTextId, kPageLeft, kTextTop, kPageWidth,
                kProgressTop - 6 - kTextTop, font_);
  progress_ = Child(window, PROGRESS_CLASSW, nullptr, 0, kProgressId, kPageLeft, kProgressTop, kPageWidth,
                    kProgressHeight, nullptr);
  // The range is in permille, 0 to 1000, as SetProgress receives it.
  SendMessageW(progress_, PBM_SETRANGE32, 0, 1000);
  constexpr int kCancelWidth = 75, kActionWidth = 130;
  cancel_ = Child(window, L"BUTTON", L"", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kCancelId,
                  kClientWidth - kMargin - kCancelWidth, kButtonsTop, kCancelWidth, kButtonHeight, font_);
  // The action button starts hidden until Show gives it a label; it sits 6 pixels left of Cancel,
  // at x 257 against Cancel's 393.
  action_ =
      Child(window, L"BUTTON", L"", WS_TABSTOP | BS_DEFPUSHBUTTON, kActionId,
            kClientWidth - kMargin - kCancelWidth - 6 - kActionWidth, kButtonsTop, kActionWidth, kButtonHeight, font_);
  SetFocus(cancel_);
  // The check starts as soon as the wizard opens.
  StartCheck();
}

void UpdateWizard::DestroyControls() {
  // window_ becomes null here, at WM_NCDESTROY, which is what RunDelivered checks between pieces.
  window_ = text_ = progress_ = action_ = cancel_ = nullptr;
  for (HGDIOBJ object :
       {static_cast<HGDIOBJ>(font_), static_cast<HGDIOBJ>(titleFont_), static_cast<HGDIOBJ>(sidePicture_)})
    if (object) DeleteObject(object);
  font_ = titleFont_ = nullptr;
  sidePicture_ = nullptr;
}

void UpdateWizard::Command(int id) {
  if (id == kCancelId) {
    Reject();
  } else if (id == kActionId && IsWindowVisible(action_)) {  // Enter comes here also while it is hidden
    // After a failed download, a manifest still on hand lets Try again download anew; otherwise
    // the check is repeated.
    if (stage_ == Stage::Offered || (stage_ == Stage::Failed && job_->update.manifest()))
      StartDownload();
    else if (stage_ == Stage::CheckFailed || stage_ == Stage::Failed)
      StartCheck();
  }
}

// Escape, the close box and the Cancel button: a download is cancelled and the dialog
// stays; while the files are being replaced nothing happens; otherwise the dialog closes.
void UpdateWizard::Reject() {
  if (stage_ == Stage::Installing) return;
  // While checking, raising the flag only drops the check's result, since End detaches the job.
  job_->cancel = true;
  if (stage_ == Stage::Downloading) {
    // The button stays disabled until the worker's cancelled or failed result calls Show, which
    // enables it again.
    EnableWindow(cancel_, FALSE);
    return;
  }
  End(IDCANCEL);
}

void UpdateWizard::End(INT_PTR result) {
  result_ = result;
  job_->Detach();
  // EndDialog only marks a modal dialog to close once this message is handled; the modeless one is
  // destroyed at once. Either way WM_NCDESTROY then clears the controls.
  if (modal_)
    EndDialog(window_, result);
  else
    DestroyWindow(window_);
}

void UpdateWizard::RunDelivered() {
  for (auto& work : job_->Take()) {
    if (!window_) return;  // an earlier piece closed the dialog
    work(*this);
  }
}

void UpdateWizard::Show(Stage stage, const std::string& text) {
  stage_ = stage;
  message_ = text;
  SetWindowTextW(text_, WindowText(text).c_str());
  // Checking, Downloading and Installing count as work in progress: Cancel is labelled Cancel, and
  // Enter stays on the hidden action button, which Command ignores.
  const bool working = stage == Stage::Checking || stage == Stage::Downloading || stage == Stage::Installing;
  ShowWindow(progress_, stage == Stage::Downloading || stage == Stage::Installing ? SW_SHOWNA : SW_HIDE);
  const char* action = stage == Stage::Offered       ? kActionDownload
                       : stage == Stage::CheckFailed ? kActionCheckAgain
                       : stage == Stage::Failed      ? kActionTryAgain
                                                     : nullptr;
  if (action) SetWindowTextW(action_, WideFromUtf8(action).c_str());
  ShowWindow(action_, action ? SW_SHOWNA : SW_HIDE);
  // Enter presses the action, or Close when there is nothing else to do.
  SendMessageW(window_, DM_SETDEFID, action || working ? kActionId : kCancelId, 0);
  SetWindowTextW(cancel_, WideFromUtf8(working ? kCancelText : kCloseText).c_str());
  EnableWindow(cancel_, stage != Stage::Installing);
  if (action) SetFocus(action_);
}

void UpdateWizard::SetProgress(int permille) { SendMessageW(progress_, PBM_SETPOS, permille, 0); }

void UpdateWizard::StartCheck() {
  Show(Stage::Checking, kCheckingText);
  // The flag is cleared for this run, since Reject or an earlier cancelled download may have set
  // it.
  job_->cancel = false;
  const std::string running = VersionText(settings_.runningVersion);
  try {
    // The thread holds its own share of the Job, so the Job outlives a wizard closed mid-check;
    // std::thread throws system_error when no thread can be started.
    std::thread([job = job_, running] {
      WizardCheckOutcome outcome = CheckForWizard(job->update, running);
      job->Deliver([outcome = std::move(outcome)](UpdateWizard& w) {
        switch (outcome.kind) {
          case WizardCheckOutcome::Kind::Offered: w.Show(Stage::Offered, outcome.text); break;
          case WizardCheckOutcome::Kind::Current: w.Show(Stage::Current, outcome.text); break;
          case WizardCheckOutcome::Kind::Failed: w.Show(Stage::CheckFailed, outcome.text); break;
        }
      });
    }).detach();
  } catch (const std::system_error&) {
    Show(Stage::CheckFailed, kCheckNotStartedText);
  }
}

void UpdateWizard::StartDownload() {
  Show(Stage::Downloading, kDownloadingText);
  SetProgress(0);
  job_->cancel = false;
  try {
    std::thread([job = job_, folder = programFolder_] {
      int lastShown = -1;
      const bool downloaded = job->update.DownloadUpdate(folder, [&](std::uint64_t done, std::uint64_t total) {
        // For example, 512 KiB done of 2 MiB gives 250; a total of 0 gives 1000.
        const int permille = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
        // Only a changed value is posted, so the dialog gets at most one message per permille
        // step.
        if (permille != lastShown) {
          lastShown = permille;
          job->Deliver([permille](UpdateWizard& w) { w.SetProgress(permille); });
        }
        return !job->cancel;
      });
      // A cancel that came after the last byte still throws the finished download away.
      if (downloaded && job->cancel) job->update.DiscardDownload();
      if (!downloaded || job->cancel) {
        const std::string error = job->update.LastError();
        // The flag is read once, so the piece shows its value at this moment.
        const bool cancelled = job->cancel;
        job->Deliver([=](UpdateWizard& w) {
          if (cancelled)
            w.Show(Stage::Offered, kDownloadCancelledText);
          else
            w.Show(Stage::Failed, DownloadFailedText(error));
        });
        return;
      }
      job->Deliver([](UpdateWizard& w) { w.Show(Stage::Installing, kInstallingText); });
      const bool installed = job->update.InstallUpdate();
      const std::string error = job->update.LastError();
      // The results are read here on the worker, the update object's only user at this point, and
      // copied into the piece.
      const std::string version = job->update.NewVersionInfo();
      job->Deliver([=](UpdateWizard& w) {
        if (!installed) {
          w.Show(Stage::Failed, InstallFailedText(error));
          return;
        }
        w.Show(Stage::Done, InstalledText(version));
        // Restart runs in the same piece, on the window's thread, after the worker's last use of
        // the update object.
        w.Restart();
      });
    }).detach();
  } catch (const std::system_error&) {
    Show(Stage::Failed, kDownloadNotStartedText);
  }
}

void UpdateWizard::Restart() {
  // No worker runs now: the update object is the dialog's alone.
  job_->update.OnAppRestart = [](bool& Allow) { TUpdateCheck::WebUpdate1AppRestart(Allow); };
  job_->update.OnRestart = restart_;
  // On success End closes the dialog with IDOK; otherwise the Done page stays, with the update's
  // error added below its text.
  if (job_->update.RestartApp()) {
    End(IDOK);
    return;
  }
  Show(Stage::Done, message() + "\n\n" + job_->update.LastError());
}

void ExecuteUpdateWizard(HWND parent, const UpdateSettings& settings) {
  UpdateWizard wizard(settings, ProgramFolder());
  wizard.Execute(parent);
}

}  // namespace pavorik
