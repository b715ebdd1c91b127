#include "win/update/update_wizard.h"

#include <gtest/gtest.h>
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/wide_text.h"
#include "update_fixture.h"

namespace pavorik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Stage = UpdateWizard::Stage;

constexpr char kFilePath[] = "/download/korvane_updates/pavorik/pavorik.exe";

// Runs the thread's message loop, as the program's own loop would, until done or the limit;
// wizard (may be null) gets its dialog keys.
bool PumpUntil(const UpdateWizard* wizard, const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!wizard || !wizard->window() || !IsDialogMessageW(wizard->window(), &message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

bool WaitFor(const UpdateWizard& wizard, std::initializer_list<Stage> stages) {
  return PumpUntil(&wizard, [&] {
    for (Stage s : stages)
      if (wizard.stage() == s) return true;
    return false;
  });
}

std::string Text(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return Utf8FromWide(text);
}

HWND Control(const UpdateWizard& wizard, int id) { return GetDlgItem(wizard.window(), id); }

void Click(const UpdateWizard& wizard, int id) { SendMessageW(Control(wizard, id), BM_CLICK, 0, 0); }

// With PAVORIK_WIZARD_HOLD_MS set, the dialog stays up that long, for a screenshot.
void HoldForAShot(const UpdateWizard& wizard) {
  if (const char* hold = std::getenv("PAVORIK_WIZARD_HOLD_MS"))
    PumpUntil(
        &wizard, [] { return false; }, std::chrono::milliseconds(std::atoi(hold)));
}

class UpdateWizardTest : public testing::UpdateFixture {
 protected:
  std::unique_ptr<UpdateWizard> Open() {
    auto wizard = std::make_unique<UpdateWizard>(settings, folder);
    wizard->SetRestarter([this] { return ++restarts > 0; });
    EXPECT_TRUE(wizard->Open(nullptr));
    return wizard;
  }
  std::size_t FilesInProgramFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
  static fs::path Made(const fs::path& path) {
    fs::create_directory(path);
    return path;
  }

  testing::TempFolder program;
  // The program folder, named with a letter beyond ASCII: paths stay Unicode all the way.
  const fs::path folder = Made(program.path() / L"Zdj\u0119cia");
  int restarts = 0;
};

TEST_F(UpdateWizardTest, InstallsTheOfferedUpdate) {
  ASSERT_EQ(server.StartError(), "");
  testing::WriteFile(folder / "pavorik.exe", "old program");
  Offer("1.0.0.4", {{"pavorik.exe", "new program", 0755}});
  auto wizard = Open();
  EXPECT_EQ(wizard->stage(), Stage::Checking);  // checks as soon as it opens
  EXPECT_EQ(Text(wizard->window()), "Pavorik - web update");
  BITMAP side{};
  const auto picture = reinterpret_cast<HBITMAP>(
      SendMessageW(Control(*wizard, UpdateWizard::kSidePictureId), STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_TRUE(GetObjectW(picture, sizeof side, &side));
  EXPECT_EQ(side.bmWidth, 116);
  EXPECT_EQ(side.bmHeight, 201);
  EXPECT_EQ(side.bmBitsPixel, 24);

  ASSERT_TRUE(WaitFor(*wizard, {Stage::Offered})) << wizard->message();
  EXPECT_NE(wizard->message().find("1.0.0.4"), std::string::npos) << wizard->message();
  EXPECT_EQ(server.Requests(settings.wizardPath), 1);  // the wizard's own address
  HoldForAShot(*wizard);
  // Enter presses the default button, "Download and install".
  EXPECT_EQ(SendMessageW(wizard->window(), DM_GETDEFID, 0, 0), MAKELRESULT(UpdateWizard::kActionId, DC_HASDEFID));
  Click(*wizard, UpdateWizard::kActionId);
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Done, Stage::Failed})) << wizard->message();
  EXPECT_EQ(wizard->stage(), Stage::Done) << wizard->message();
  EXPECT_EQ(testing::ReadFile(folder / "pavorik.exe"), "new program");
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(wizard->result(), IDOK);
  EXPECT_EQ(wizard->window(), nullptr);  // closed after the restart
}

// What the check finds decides the page, its action and the Cancel button's words.
TEST_F(UpdateWizardTest, ShowsWhatTheCheckFound) {
  ASSERT_EQ(server.StartError(), "");
  testing::TestSigner stranger;
  struct Case {
    const char* what;
    std::function<void()> offer;
    Stage stage;
    const char* says;
    const char* action;  // nullptr: no action button
  } cases[] = {
      {"a newer version",
       [&] {
         Offer("1.0.0.4", {{"pavorik.exe", "x"}});
       },
       Stage::Offered, "Version 1.0.0.4", "Download and install"},
      {"the running version",
       [&] {
         Offer("1.0.0.3", {{"pavorik.exe", "x"}});
       },
       Stage::Current, "current version of Pavorik (ver: 1.0.3)", nullptr},
      {"a manifest signed by another key",
       [&] {
         OfferManifest(stranger.Sign(testing::ManifestBody("1.0.0.4", {{"pavorik.exe", "x"}})));
       },
       Stage::CheckFailed, "signature", "Check again"},
      {"no manifest", [] {}, Stage::CheckFailed, "The update check failed.", "Check again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Reset();
    fs::remove(settings.offeredVersionFile);
    c.offer();
    auto wizard = Open();
    ASSERT_TRUE(WaitFor(*wizard, {Stage::Offered, Stage::Current, Stage::CheckFailed}));
    EXPECT_EQ(wizard->stage(), c.stage) << wizard->message();
    EXPECT_NE(wizard->message().find(c.says), std::string::npos) << wizard->message();
    const HWND action = Control(*wizard, UpdateWizard::kActionId);
    EXPECT_EQ(IsWindowVisible(action) != FALSE, c.action != nullptr);
    if (c.action) {
      EXPECT_EQ(Text(action), c.action);
    }
    EXPECT_EQ(Text(Control(*wizard, UpdateWizard::kCancelId)), "Close");
  }
}

TEST_F(UpdateWizardTest, ChecksAgainAfterAFailure) {
  ASSERT_EQ(server.StartError(), "");
  auto wizard = Open();
  ASSERT_TRUE(WaitFor(*wizard, {Stage::CheckFailed}));
  Offer("1.0.0.4", {{"pavorik.exe", "x"}});
  Click(*wizard, UpdateWizard::kActionId);
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Offered})) << wizard->message();
  EXPECT_EQ(server.Requests(settings.wizardPath), 2);
}

// Cancel during the download stops it: nothing staged is left and the program is unchanged.
TEST_F(UpdateWizardTest, CancelStopsTheDownload) {
  ASSERT_EQ(server.StartError(), "");
  testing::WriteFile(folder / "pavorik.exe", "old program");
  // Large enough that the trickle lasts minutes: only the cancel can end it soon.
  Offer("1.0.0.4", {{"pavorik.exe", std::string(10000, 'p'), 0755}});
  server.SetTrickle(kFilePath, 50ms);
  auto wizard = Open();
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Offered}));
  Click(*wizard, UpdateWizard::kActionId);
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Downloading}));
  const HWND progress = Control(*wizard, UpdateWizard::kProgressId);
  EXPECT_TRUE(IsWindowVisible(progress));
  EXPECT_TRUE(PumpUntil(wizard.get(), [&] { return SendMessageW(progress, PBM_GETPOS, 0, 0) > 0; }));  // it moves
  HoldForAShot(*wizard);
  Click(*wizard, UpdateWizard::kCancelId);
  EXPECT_NE(wizard->window(), nullptr);  // the dialog stays while the download ends
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Offered, Stage::Failed, Stage::Done}));
  EXPECT_EQ(wizard->stage(), Stage::Offered);
  EXPECT_EQ(wizard->message(), "The download was cancelled. Nothing was changed.");
  EXPECT_EQ(testing::ReadFile(folder / "pavorik.exe"), "old program");
  EXPECT_EQ(FilesInProgramFolder(), 1u);
  EXPECT_EQ(restarts, 0);
}

// A file that does not match the manifest: a clear message, the program unchanged.
TEST_F(UpdateWizardTest, RefusesATamperedFile) {
  ASSERT_EQ(server.StartError(), "");
  testing::WriteFile(folder / "pavorik.exe", "old program");
  Offer("1.0.0.4", {{"pavorik.exe", "new program", 0755}});
  server.SetFile(kFilePath, "NEW PROGRAM");
  auto wizard = Open();
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Offered}));
  Click(*wizard, UpdateWizard::kActionId);
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Done, Stage::Failed}));
  EXPECT_EQ(wizard->stage(), Stage::Failed);
  EXPECT_NE(wizard->message().find("SHA-256"), std::string::npos) << wizard->message();
  EXPECT_EQ(Text(Control(*wizard, UpdateWizard::kActionId)), "Try again");
  EXPECT_EQ(testing::ReadFile(folder / "pavorik.exe"), "old program");
  EXPECT_EQ(FilesInProgramFolder(), 1u);
  EXPECT_EQ(restarts, 0);
}

// The default restart starts the running program file again (this test program, which
// GTEST_FILTER tells to run one quick test) and closes the main window as the user would.
TEST_F(UpdateWizardTest, RestartStartsTheProgramAgainAndClosesTheMainWindow) {
  ASSERT_EQ(server.StartError(), "");
  Offer("1.0.0.4", {{"pavorik.exe", "new program", 0755}});
  static int closes;
  closes = 0;
  WNDCLASSW mainClass{};
  mainClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CLOSE) {
      ++closes;
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  };
  mainClass.hInstance = GetModuleHandleW(nullptr);
  mainClass.lpszClassName = L"PavorikTestMainWindow";
  RegisterClassW(&mainClass);
  const HWND main = CreateWindowExW(0, mainClass.lpszClassName, L"Form1", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(main, nullptr);
  SetEnvironmentVariableW(L"GTEST_FILTER", L"QuoteCommandLineArgument.*");

  UpdateWizard wizard(settings, folder);
  ASSERT_TRUE(wizard.Open(main));
  ASSERT_TRUE(WaitFor(wizard, {Stage::Offered})) << wizard.message();
  Click(wizard, UpdateWizard::kActionId);
  ASSERT_TRUE(WaitFor(wizard, {Stage::Done, Stage::Failed}));
  EXPECT_EQ(wizard.stage(), Stage::Done) << wizard.message();
  EXPECT_EQ(wizard.result(), IDOK) << wizard.message();
  EXPECT_TRUE(PumpUntil(nullptr, [] { return closes == 1; }));

  SetEnvironmentVariableW(L"GTEST_FILTER", nullptr);
  DestroyWindow(main);
}

// Escape during the check closes the modal dialog without waiting for the check; its late
// result goes nowhere.
TEST_F(UpdateWizardTest, EscapeClosesDuringTheCheck) {
  ASSERT_EQ(server.StartError(), "");
  server.SetTrickle(settings.wizardPath, 50ms);
  settings.fetch.totalTimeoutMs = 500;
  auto wizard = std::make_unique<UpdateWizard>(settings, folder);
  static UpdateWizard* pressed;
  pressed = wizard.get();
  // The modal loop runs inside Execute: a timer there presses Escape once the check runs.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
    if (pressed->window() && pressed->stage() == Stage::Checking) PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(wizard->Execute(nullptr), IDCANCEL);
  KillTimer(nullptr, timer);
  // Closed without waiting for the check, whose result would have changed the page.
  EXPECT_EQ(wizard->stage(), Stage::Checking);
  wizard.reset();
  PumpUntil(
      nullptr, [] { return false; }, 1500ms);  // the late result arrives and is dropped
}

}  // namespace
}  // namespace pavorik
