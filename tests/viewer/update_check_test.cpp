#include "viewer/update_check.h"

#include <gtest/gtest.h>

#include <chrono>

#include "fake_main_view.h"
#include "platform/queue_dispatcher.h"
#include "update_fixture.h"

namespace pavorik {
namespace {

using namespace std::chrono_literals;

// Counts the worker's reports as they are queued.
class CountingDispatcher : public QueueDispatcher {
 public:
  void Post(std::function<void()> fn) override {
    ++posts;
    QueueDispatcher::Post(std::move(fn));
  }
  std::atomic<int> posts{0};
};

class UpdateCheckTest : public testing::UpdateFixture {
 protected:
  UpdateCheckTest() : dispatcher(std::make_shared<CountingDispatcher>()) {}

  std::unique_ptr<TUpdateCheck> MakeCheck() {
    return std::make_unique<TUpdateCheck>(dispatcher, view, settings, [this] { ++wizardOpened; });
  }
  // Runs the window's side until the worker's report has arrived or 10 s have passed.
  bool RunUntilReport(TUpdateCheck& check) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!check.UpdateMessageSeen() && std::chrono::steady_clock::now() < end) {
      dispatcher->WaitForWork(50ms);
      dispatcher->ProcessPending();
    }
    return check.UpdateMessageSeen();
  }

  std::shared_ptr<CountingDispatcher> dispatcher;
  testing::PanelRecordingView view;
  int wizardOpened = 0;
};

TEST_F(UpdateCheckTest, NewerVersionOfferedOnPanel3) {
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  auto check = MakeCheck();
  check->Start();
  EXPECT_TRUE(view.calls.empty());  // the check never delays the window
  ASSERT_TRUE(RunUntilReport(*check));
  EXPECT_TRUE(check->UpdateAvailable());
  EXPECT_EQ(check->NewVersionText(), "1.0.0.4");
  EXPECT_EQ(view.calls, (std::vector<std::string>{
                            "html 3 1",
                            "text 3 <FONT size=\"14\" face=\"Consolas\" color=\"#ff0044\"><B><blink>Click && get "
                            "update: ver.1.0.0.4</blink></B></font>",
                            "dark 3 1",
                            "button 3 1",
                        }));
  // The background check asks for the address with two slashes.
  EXPECT_EQ(server.Requests("/download/korvane_updates/pavorik//PAVORIK_UPD.INF"), 1);
}

// The current version and a failed check: plain text, the panel's look unchanged; a
// failure's reason is reported once, a current version's nothing.
TEST_F(UpdateCheckTest, CurrentVersionAndFailedCheck) {
  testing::TestSigner stranger;
  struct Case {
    const char* what;
    std::string manifest;  // empty: the server is not reachable
    const char* text;
    bool failed;
  } cases[] = {
      {"current", signer.Sign(testing::ManifestBody("1.0.0.3", {{"pavorik", "x"}})),
       "It's current ver. of Pavorik ver: 1.0.3", false},
      {"unreachable", "", "It's current ver. of Pavorik ver: 1.0.3 (web check error)", true},
      {"bad signature", stranger.Sign(testing::ManifestBody("1.0.0.4", {{"pavorik", "x"}})),
       "It's current ver. of Pavorik ver: 1.0.3 (web check error)", true},
  };
  for (const auto& c : cases) {
    view = testing::PanelRecordingView{};
    if (c.manifest.empty())
      settings.host = "127.0.0.1:" + std::to_string(server.ClosedPort());
    else
      OfferManifest(c.manifest);
    auto check = MakeCheck();
    std::vector<std::string> failures;
    check->OnCheckFailed = [&](const std::string& text) { failures.push_back(text); };
    check->Start();
    ASSERT_TRUE(RunUntilReport(*check)) << c.what;
    EXPECT_FALSE(check->UpdateAvailable()) << c.what;
    EXPECT_EQ(view.calls, (std::vector<std::string>{std::string("text 3 ") + c.text})) << c.what;
    ASSERT_EQ(failures.size(), c.failed ? 1u : 0u) << c.what;
    if (c.failed) {
      EXPECT_EQ(failures[0].rfind("Update check failed: ", 0), 0u) << failures[0];
    }
    EXPECT_TRUE(view.panels[3].html);
    EXPECT_FALSE(view.panels[3].dark);
    EXPECT_FALSE(view.panels[3].button);
  }
}

TEST_F(UpdateCheckTest, VersionTextOfTheRunningVersion) {
  settings.runningVersion = FileVersion{2, 5, 7, 9};
  EXPECT_EQ(MakeCheck()->VersionText(), "ver: 2.5.9");
}

// Only the first update-check message of a run changes panel 3.
TEST_F(UpdateCheckTest, SecondMessageIgnored) {
  Offer("1.0.0.4", {{"pavorik", "new program", 0755}});
  auto check = MakeCheck();
  check->Start();
  ASSERT_TRUE(RunUntilReport(*check));
  const auto calls = view.calls;
  check->WMUpdateCheck();
  // Even a second check's report, with another answer, changes nothing.
  Offer("1.0.0.3", {{"pavorik", "program", 0755}});
  check->Start();
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (dispatcher->posts < 2 && std::chrono::steady_clock::now() < end) dispatcher->WaitForWork(50ms);
  ASSERT_EQ(dispatcher->posts, 2);
  dispatcher->ProcessPending();
  EXPECT_EQ(view.calls, calls);
  EXPECT_TRUE(check->UpdateAvailable());
  EXPECT_EQ(check->NewVersionText(), "1.0.0.4");
}

// Panel 3 opens the wizard, before the check has ended too; panels 0 to 2 open nothing.
// The wizard's restart of the program is always allowed.
TEST_F(UpdateCheckTest, OnlyPanel3OpensTheWizard) {
  auto check = MakeCheck();
  for (int panel : {0, 1, 2}) check->StatusBar1PanelClick(panel);
  EXPECT_EQ(wizardOpened, 0);
  check->StatusBar1PanelClick(3);
  EXPECT_EQ(wizardOpened, 1);
  EXPECT_TRUE(view.calls.empty());
  bool allow = false;
  TUpdateCheck::WebUpdate1AppRestart(allow);
  EXPECT_TRUE(allow);
}

// A window destroyed while its check runs never hears of the check again.
TEST_F(UpdateCheckTest, ReportAfterTheWindowIsGoneIsDropped) {
  server.SetTrickle(settings.checkPath, 100ms);
  settings.fetch.totalTimeoutMs = 1000;
  auto check = MakeCheck();
  check->Start();
  check.reset();
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (dispatcher->PendingCount() == 0 && std::chrono::steady_clock::now() < end) dispatcher->WaitForWork(50ms);
  EXPECT_EQ(dispatcher->PendingCount(), 1u);  // the worker did report
  dispatcher->ProcessPending();
  EXPECT_TRUE(view.calls.empty());
}

}  // namespace
}  // namespace pavorik
