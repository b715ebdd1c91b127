/*
 * Drives the update dialog through its stages against the fixture's loopback server and signer,
 * inside an offscreen Qt application. Each test offers a manifest, opens the dialog, pumps the
 * event loop until an expected stage appears, then checks the program files, request counts, the
 * restart callback and the dialog result. The restart is only counted, never performed.
 */
#include "update/update_wizard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <chrono>

#include "update_fixture.h"

namespace pavorik {
namespace {

using namespace std::chrono_literals;
using Stage = UpdateWizard::Stage;

class UpdateWizardTest : public testing::UpdateFixture {
 protected:
  // One QApplication serves the whole suite, held in statics so argc and argv outlive it;
  // offscreen is used unless the environment already names a platform.
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "update_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }

  std::unique_ptr<UpdateWizard> Open() {
    auto wizard = std::make_unique<UpdateWizard>(settings, program.path());
    // The restarter only counts its calls and reports success.
    wizard->SetRestarter([this] { return ++restarts > 0; });
    wizard->show();
    return wizard;
  }
  // Runs the event loop until the wizard reaches one of the stages, at most 10 s.
  static bool WaitFor(const UpdateWizard& wizard, std::initializer_list<Stage> stages) {
    // The stage is checked before each 20 ms event-loop slice, so a stage already reached returns
    // true at once.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      for (Stage s : stages)
        if (wizard.stage() == s) return true;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
  }

  testing::TempFolder program;
  int restarts = 0;
};

// Opens, finds the update, downloads, installs and restarts.
TEST_F(UpdateWizardTest, InstallsTheOfferedUpdate) {
  testing::WriteFile(program.path() / "pavorik", "old program");
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  auto wizard = Open();
  EXPECT_EQ(wizard->stage(), Stage::Checking);  // checks as soon as it is shown
  EXPECT_EQ(wizard->windowTitle(), "Pavorik - web update");
  const auto* side = wizard->findChild<QLabel*>("sidePicture");
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->pixmap().size(), QSize(116, 201));
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Offered})) << wizard->message().toStdString();
  EXPECT_TRUE(wizard->message().contains("1.0.0.4"));
  if (qEnvironmentVariableIsSet("PAVORIK_WIZARD_SHOT"))
    wizard->grab().save(qEnvironmentVariable("PAVORIK_WIZARD_SHOT"));
  EXPECT_EQ(server.Requests(settings.wizardPath), 1);  // the wizard's own address
  wizard->actionButton()->click();
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Done, Stage::Failed})) << wizard->message().toStdString();
  EXPECT_EQ(wizard->stage(), Stage::Done) << wizard->message().toStdString();
  EXPECT_EQ(testing::ReadFile(program.path() / "pavorik"), "new program");
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

// A file that does not match the manifest: a clear message, the program unchanged.
TEST_F(UpdateWizardTest, RefusesATamperedFile) {
  testing::WriteFile(program.path() / "pavorik", "old program");
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  // Same 11-byte length as the offered content, so only the SHA-256 comparison can detect it.
  server.SetFile("/download/korvane_updates/pavorik/pavorik", "NEW PROGRAM");
  auto wizard = Open();
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Offered}));
  wizard->actionButton()->click();
  ASSERT_TRUE(WaitFor(*wizard, {Stage::Done, Stage::Failed}));
  EXPECT_EQ(wizard->stage(), Stage::Failed);
  EXPECT_TRUE(wizard->message().contains("SHA-256")) << wizard->message().toStdString();
  EXPECT_EQ(testing::ReadFile(program.path() / "pavorik"), "old program");
  // Exactly one entry remains: nothing partial is left beside the program.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program.path()), std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(restarts, 0);
}

TEST_F(UpdateWizardTest, ShowsTheCurrentVersionAndFailures) {
  Offer("1.0.0.3", {{"pavorik", "same program", 0755}});
  auto current = Open();
  ASSERT_TRUE(WaitFor(*current, {Stage::Current, Stage::CheckFailed}));
  EXPECT_EQ(current->stage(), Stage::Current);
  EXPECT_TRUE(current->message().contains("ver: 1.0.3"));
  EXPECT_FALSE(current->actionButton()->isVisible());

  // This signer's key is not the one in settings, so its otherwise valid signature must be
  // refused.
  testing::TestSigner stranger;
  OfferManifest(stranger.Sign(testing::ManifestBody("1.0.0.4", {{"pavorik", "x"}})));
  auto failed = Open();
  ASSERT_TRUE(WaitFor(*failed, {Stage::Offered, Stage::CheckFailed}));
  EXPECT_EQ(failed->stage(), Stage::CheckFailed);
  EXPECT_TRUE(failed->message().contains("signature")) << failed->message().toStdString();
  // Checking again reaches the server again.
  OfferManifest(signer.Sign(testing::ManifestBody("1.0.0.4", {{"pavorik", "x"}})));
  // After CheckFailed the action button checks again; the manifest is now signed with the trusted
  // key, so this check reaches Offered.
  failed->actionButton()->click();
  ASSERT_TRUE(WaitFor(*failed, {Stage::Offered}));
}

// Closed while its check still runs: the late result goes nowhere.
TEST_F(UpdateWizardTest, ClosedDuringTheCheck) {
  // The headers arrive but the body never ends, which keeps the check running.
  server.SetTrickle(settings.wizardPath, 50ms);
  // Half a second lets the abandoned fetch time out well inside the 1.5 s of event pumping below.
  settings.fetch.totalTimeoutMs = 500;
  auto wizard = Open();
  EXPECT_EQ(wizard->stage(), Stage::Checking);
  wizard->cancelButton()->click();
  EXPECT_EQ(wizard->result(), QDialog::Rejected);
  wizard.reset();
  // Events keep being processed after the dialog is deleted, past the 500 ms fetch limit, so a
  // late result arrives while the test still runs.
  const auto end = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace
}  // namespace pavorik
