// The window's states, starting and stopping, discovery, attaching, the watchdog and
// the camera restart.
#include <gtest/gtest.h>

#include <thread>

#include "captured_output.h"
#include "viewer_fixture.h"

namespace pavorik::testing {
namespace {

using namespace std::chrono_literals;

class Connections : public ViewerTest {};

TEST_F(Connections, WindowOpensStopped) {
  EXPECT_EQ(view.height[Control::pnlControlPanel], 70);
  for (Control child : kControlPanelChildren) EXPECT_EQ(view.visible[child], child == Control::grbxUDPsrv);
  EXPECT_EQ(view.width[Control::pnlCamList], 0);
  EXPECT_EQ(view.items[Control::ComboBox1], video.ips);
  EXPECT_EQ(view.texts[Control::ComboBox1], "10.0.0.5");
  EXPECT_FALSE(view.visible[Control::Memo1]);

  for (Control child : kControlPanelChildren) view.SetVisible(child, false);
  form->ShowControlPanel(true);
  for (Control child : kControlPanelChildren) EXPECT_TRUE(view.visible[child]);
  EXPECT_EQ(view.height[Control::pnlControlPanel], 103);
}

// START configures both endpoints from the boxes and sweeps hosts 2 to 254 of the
// discovery endpoint's network, handling pending work after every probe.
TEST_F(Connections, StartConfiguresEndpointsAndSweeps) {
  view.Type(Control::edLocalRxPort, "4000");
  std::size_t probesWhenPostedWorkRan = 0;
  dispatcher->Post([&] { probesWhenPostedWorkRan = discovery.serverSends.size(); });
  form->btnSrvStartClick();

  EXPECT_EQ(view.caption[Control::btnSrvStart], "STOP");
  EXPECT_EQ(video.lineEndTx, "");
  EXPECT_EQ(video.lineEndRx, "");
  EXPECT_EQ(video.localIP, "10.0.0.5");
  EXPECT_EQ(video.rxPort, "4000");
  EXPECT_EQ(video.activations, (std::vector<bool>{false, true}));
  EXPECT_EQ(discovery.lineEndTx, "");
  EXPECT_EQ(discovery.lineEndRx, "CR");
  EXPECT_EQ(discovery.localIP, "10.0.0.5");
  EXPECT_EQ(discovery.rxPort, "3346");
  EXPECT_TRUE(discovery.active);

  ASSERT_EQ(discovery.serverSends.size(), 253u);
  for (int host = 2; host <= 254; ++host) {
    EXPECT_EQ(discovery.serverSends[static_cast<std::size_t>(host - 2)],
              (FakeEndpoint::Send{"192.168.1." + std::to_string(host), "3355", "GET_CAM_IP:"}));
  }
  EXPECT_EQ(probesWhenPostedWorkRan, 1u);
  EXPECT_TRUE(form->Timer1().Enabled());
  EXPECT_FALSE(view.visible[Control::imgHeader1]);
  EXPECT_TRUE(view.visible[Control::imgHeader2]);
  EXPECT_EQ(form->LastSenderIP, "*");
}

// The endpoints' reports switch the window between its two states.
TEST_F(Connections, StatusReportsSwitchStates) {
  StartServers();
  EXPECT_EQ(view.color[Control::pnlLED], clAqua);
  EXPECT_EQ(view.color[Control::pnlCamAttach], clLime);
  EXPECT_EQ(view.width[Control::pnlCamList], 144);
  EXPECT_EQ(view.height[Control::pnlControlPanel], 103);
  EXPECT_FALSE(view.isDefault[Control::btnSrvStart]);
  ASSERT_EQ(view.log.size(), 1u);
  EXPECT_EQ(view.log[0].text, ": Serwer UDP uruchomiono pomy\xC5\x9Blnie \r\n");
  EXPECT_FALSE(view.log[0].bold);
  EXPECT_EQ(view.log[0].color, clLime);
  EXPECT_EQ(view.logScrolls, 1);
  EXPECT_TRUE(view.hideSelection);  // restored after the scroll
  EXPECT_FALSE(view.visible[Control::Memo1]);

  form->btnSnapshotClick();
  form->btnSrvStartClick();  // STOP
  EXPECT_FALSE(form->SnapshotPending);
  EXPECT_EQ(view.caption[Control::btnSrvStart], "START");
  EXPECT_FALSE(video.active);
  EXPECT_FALSE(discovery.active);
  EXPECT_FALSE(form->Timer1().Enabled());
  EXPECT_EQ(view.width[Control::imgCam], 640);
  EXPECT_EQ(view.height[Control::pnlBackground], 480);
  EXPECT_TRUE(view.visible[Control::imgHeader1]);
  video.RaiseStatus(false);
  discovery.RaiseStatus(false);
  EXPECT_EQ(view.color[Control::pnlLED], clBlue);
  EXPECT_EQ(view.color[Control::pnlCamAttach], clGreen);
  EXPECT_EQ(view.width[Control::pnlCamList], 0);
  EXPECT_EQ(view.height[Control::pnlControlPanel], 70);
  EXPECT_EQ(view.panels[0], "Disconnected");
  EXPECT_TRUE(view.isDefault[Control::btnSrvStart]);
}

// A bind failure writes a red line (also to standard error), leaves the boxes enabled for another try, and the
// watchdog reports the timeout a second later.
TEST_F(Connections, FailedStartIsLoggedAndTimesOut) {
  video.onSetActive = [&](bool) { video.active = false; };  // the bind fails at once
  form->btnSrvStartClick();
  video.RaiseStatus(false, 98, "Address already in use");
  EXPECT_EQ(view.caption[Control::btnSrvStart], "START");
  EXPECT_TRUE(view.isDefault[Control::btnSrvStart]);
  EXPECT_TRUE(view.enabled[Control::ComboBox1]);
  EXPECT_TRUE(view.enabled[Control::edLocalRxPort]);
  ASSERT_EQ(view.log.size(), 1u);
  EXPECT_TRUE(view.log[0].bold);
  EXPECT_EQ(view.log[0].color, clRed);
  EXPECT_EQ(view.log[0].text, LocaleTimeText(localTime) + " ERROR ! Address already in use\r\n");
  EXPECT_EQ(reportedErrors, std::vector<std::string>{LocaleTimeText(localTime) + " ERROR ! Address already in use"});
  EXPECT_EQ(view.logScrolls, 0);
  EXPECT_EQ(view.panels[0], "Disconnected");
  // The banner does not claim a running server.
  EXPECT_TRUE(view.visible[Control::imgHeader1]);
  EXPECT_FALSE(view.visible[Control::imgHeader2]);
  dispatcher->RunFor(1000ms);
  EXPECT_EQ(view.panels[0], "Disconnected - No RX Data (Timeout)");
}

// The line on standard error is one line under the program's name, whatever the
// socket layer's text holds.
TEST(StandardError, OneLinePerFailure) {
  const std::string written = CapturedOutput([](std::FILE* out) {
    WriteErrorLine(out, "pavorik", "09:30:05 ERROR ! Cannot assign\r\nrequested address");
    WriteErrorLine(out, "pavorik", "second");
  });
  EXPECT_EQ(written, "pavorik: 09:30:05 ERROR ! Cannot assign  requested address\npavorik: second\n");
}

// A failure that finds the video endpoint still active stops it and puts the boxes'
// values back, so the next click starts again; caption and banner say so.
TEST_F(Connections, FailureWhileStillActiveStopsTheEndpoint) {
  form->btnSrvStartClick();
  view.Type(Control::edLocalRxPort, "5000");
  video.RaiseStatus(true, 98, "Address already in use");
  EXPECT_FALSE(video.active);
  EXPECT_EQ(video.rxPort, "5000");
  EXPECT_EQ(view.caption[Control::btnSrvStart], "START");
  EXPECT_TRUE(view.visible[Control::imgHeader1]);
  EXPECT_FALSE(view.visible[Control::imgHeader2]);
  EXPECT_TRUE(view.enabled[Control::edLocalRxPort]);
  form->btnSrvStartClick();
  EXPECT_TRUE(video.active);
}

// Answers keep one row per address, in ascending text order, and reset the marks.
TEST_F(Connections, AnswersMakeASortedUniqueList) {
  StartServers();
  Answer("192.168.1.9");
  Answer("192.168.1.10");
  form->LastSenderIP = "192.168.1.10";
  Answer("192.168.1.9");
  discovery.RaisePacket("ESP32_IP:192.168.1.50\r", "192.168.1.50");
  discovery.RaisePacket("  esp32_IP: 192.168.4.7 \r", "192.168.4.7");
  EXPECT_EQ(view.Addresses(), (std::vector<std::string>{"192.168.1.10", "192.168.1.9", "192.168.4.7"}));
  EXPECT_EQ(form->LastSenderIP, "*");
  for (const auto& row : view.rows) EXPECT_EQ(row.image, kMarkIdle);
  // Rows are unique by the text shown: bytes that are no UTF-8 show as U+FFFD, however
  // often and in whichever broken form they come.
  for (const char* broken : {"10.0.0.\xFF", "10.0.0.\xFF", "10.0.0.\xFE", "10.0.0.\xC3"})
    discovery.RaisePacket(std::string("esp32_IP:") + broken + "\r", "10.0.0.1");
  EXPECT_EQ(view.Addresses(),
            (std::vector<std::string>{"10.0.0.\xEF\xBF\xBD", "192.168.1.10", "192.168.1.9", "192.168.4.7"}));
  form->Button3Click();
  EXPECT_TRUE(view.rows.empty());
  EXPECT_EQ(discovery.serverSends.size(), 2 * 253u);
}

// A double click detaches every listed camera 10 ms apart, then attaches the chosen one.
TEST_F(Connections, DoubleClickDetachesAllThenAttaches) {
  StartServers();
  for (const char* a : {"192.168.1.30", "192.168.1.10", "192.168.1.20"}) Answer(a);
  const auto before = clock->Now();
  view.SelectRow("192.168.1.30");
  form->LV1DblClick();
  ASSERT_EQ(video.clientSends.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(video.clientSends[static_cast<std::size_t>(i)],
              (FakeEndpoint::Send{view.rows[static_cast<std::size_t>(i)].address, "3355", "DETTACH_FROM_IP:"}));
  }
  EXPECT_EQ(video.clientSends[3], (FakeEndpoint::Send{"192.168.1.30", "3355", "ATTACH_TO_IP:192.168.1.20"}));
  EXPECT_EQ(clock->Now() - before, 30ms);
  EXPECT_EQ(form->CamIP, "192.168.1.30");
  EXPECT_FALSE(form->DisplayPaused);
}

// Rows removed or added while the detach loop waits do not trip it.
TEST_F(Connections, DetachLoopSurvivesAChangingList) {
  StartServers();
  for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) Answer(a);
  view.SelectRow("10.0.0.2");
  dispatcher->Post([&] { form->Button3Click(); });  // the list empties during the first wait
  form->LV1DblClick();
  ASSERT_EQ(video.clientSends.size(), 2u);
  EXPECT_EQ(video.clientSends[1].data, "ATTACH_TO_IP:192.168.1.20");
  EXPECT_EQ(video.clientSends[1].ip, "10.0.0.2");

  Answer("10.0.0.1");
  view.SelectRow("10.0.0.1");
  dispatcher->Post([&] { Answer("10.0.0.0"); });  // a row moves in front during the wait
  form->LV1DblClick();
  EXPECT_EQ(video.clientSends.back().data, "ATTACH_TO_IP:192.168.1.20");
  EXPECT_EQ(video.clientSends.back().ip, "10.0.0.1");
}

// With nothing selected a double click does nothing.
TEST_F(Connections, DoubleClickWithoutSelectionDoesNothing) {
  StartServers();
  Answer("10.0.0.1");
  form->LV1DblClick();
  EXPECT_TRUE(video.clientSends.empty());
}

// The watchdog's timeout comes 3 s after a steady stream, 1 s after a single frame,
// marks the attached row lost, and a later frame adopts the camera again.
TEST_F(Connections, WatchdogTimesOutAndCameraIsAdoptedAgain) {
  const std::string jpeg = MakeJpeg(64, 48);
  StartServers();
  Attach("192.168.1.30");
  for (int i = 0; i < 5; ++i) {
    Frame(jpeg, "192.168.1.30");
    dispatcher->RunFor(100ms);
  }
  EXPECT_EQ(form->RxCounter, 3);
  dispatcher->RunFor(2899ms);  // 100 ms have passed since the last frame
  EXPECT_EQ(view.panels[0], "ESP connected: 192.168.1.30");
  dispatcher->RunFor(1ms);
  EXPECT_EQ(view.panels[0], "Disconnected - No RX Data (Timeout)");
  EXPECT_EQ(view.Mark("192.168.1.30"), kMarkLost);
  EXPECT_EQ(form->CamIP, "");

  Frame(jpeg, "192.168.1.30");
  EXPECT_EQ(view.Mark("192.168.1.30"), kMarkLive);
  EXPECT_EQ(form->CamIP, "192.168.1.30");
  dispatcher->RunFor(999ms);
  EXPECT_EQ(view.panels[0], "ESP connected: 192.168.1.30");
  dispatcher->RunFor(1ms);
  EXPECT_EQ(view.panels[0], "Disconnected - No RX Data (Timeout)");
}

// The restart shows the waiting picture, counts 20 s down and re-attaches the camera.
TEST_F(Connections, RestartCountsDownAndReattaches) {
  StartServers();
  Attach("192.168.1.30");
  video.clientSends.clear();
  form->SpeedButton1Click();
  EXPECT_TRUE(view.rows.empty());
  EXPECT_TRUE(form->DisplayPaused);
  EXPECT_EQ(video.serverSends.back(), (FakeEndpoint::Send{"192.168.1.30", "3355", "RESET_ESP32"}));
  EXPECT_EQ(view.width[Control::imgCam], 640);
  EXPECT_EQ(view.caption[Control::lbRebootTimeout], "20 sec");
  EXPECT_TRUE(view.visible[Control::lbRebootTimeout]);
  EXPECT_FALSE(view.visible[Control::imgHeader2]);
  EXPECT_EQ(view.cursor, TCursor::crHourGlass);
  EXPECT_EQ(discovery.serverSends.size(), 2 * 253u);

  Answer("192.168.1.30");  // before the first tick: no shortcut
  dispatcher->RunFor(1000ms);
  EXPECT_EQ(view.caption[Control::lbRebootTimeout], "19 sec");
  dispatcher->RunFor(19000ms);
  EXPECT_EQ(view.caption[Control::lbRebootTimeout], "0 sec");
  EXPECT_TRUE(video.clientSends.empty());
  dispatcher->RunFor(1000ms);
  EXPECT_EQ(video.clientSends,
            (std::vector<FakeEndpoint::Send>{{"192.168.1.30", "3355", "ATTACH_TO_IP:192.168.1.20"}}));
  EXPECT_EQ(view.cursor, TCursor::crDefault);
  EXPECT_FALSE(view.visible[Control::lbRebootTimeout]);
  EXPECT_FALSE(form->Timer2().Enabled());
  EXPECT_FALSE(form->DisplayPaused);
  EXPECT_EQ(form->RebootCamIP, "");
  EXPECT_EQ(discovery.serverSends.size(), 3 * 253u);
}

// A restarted camera whose answer to the sweeps is lost is still the one asked to
// stream: its frames are shown and commands reach it.
TEST_F(Connections, RestartedCameraIsShownWhenItsAnswerIsLost) {
  const std::string jpeg = MakeJpeg(64, 48);
  StartServers();
  Attach("192.168.1.30");
  Frame(jpeg, "192.168.1.30");
  form->SpeedButton1Click();
  dispatcher->RunFor(21000ms);  // no answer; the watchdog let the camera go
  ASSERT_EQ(video.clientSends.back().data, "ATTACH_TO_IP:192.168.1.20");
  EXPECT_EQ(form->CamIP, "");
  const int shown = view.picturesShown;
  Frame(jpeg, "192.168.1.30");
  EXPECT_EQ(view.picturesShown, shown + 1);
  EXPECT_EQ(view.panels[0], "ESP connected: 192.168.1.30");
  EXPECT_EQ(form->CamIP, "192.168.1.30");
  form->btnFlashClick();
  EXPECT_EQ(video.serverSends.back().ip, "192.168.1.30");
  Frame(jpeg, "10.9.9.9");  // still nobody else's
  EXPECT_EQ(view.picturesShown, shown + 1);
}

// A camera whose frames stopped (the watchdog let it go) is the one a restart restarts
// and re-attaches: the camera the user attached.
TEST_F(Connections, RestartAfterTheWatchdogRestartsTheAttachedCamera) {
  StartServers();
  Attach("192.168.1.30");
  Frame(MakeJpeg(64, 48), "192.168.1.30");
  dispatcher->RunFor(2000ms);
  ASSERT_EQ(form->CamIP, "");
  form->SpeedButton1Click();
  EXPECT_EQ(video.serverSends.back(), (FakeEndpoint::Send{"192.168.1.30", "3355", "RESET_ESP32"}));
  dispatcher->RunFor(21000ms);
  EXPECT_EQ(video.clientSends.back(), (FakeEndpoint::Send{"192.168.1.30", "3355", "ATTACH_TO_IP:192.168.1.20"}));
}

// A camera that answers after the first tick is re-attached at the next tick.
TEST_F(Connections, RestartEndsEarlyWhenTheCameraAnswers) {
  StartServers();
  Attach("192.168.1.30");
  video.clientSends.clear();
  form->SpeedButton1Click();
  dispatcher->RunFor(3000ms);
  Answer("192.168.1.30");
  EXPECT_EQ(form->RebootStep, 20);
  dispatcher->RunFor(1000ms);
  EXPECT_EQ(video.clientSends.size(), 1u);
  EXPECT_EQ(view.cursor, TCursor::crDefault);
}

// The window starts the update check; its answer shows on panel 3, and only a click on
// panel 3 opens the wizard.
TEST_F(Connections, UpdateCheckAndPanelClicks) {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (view.panels[3].empty() && std::chrono::steady_clock::now() < deadline) {
    dispatcher->ProcessPending();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(view.panels[3], "It's current ver. of Pavorik " + form->UpdateCheck().VersionText() + " (web check error)");
  for (int panel = 0; panel < 3; ++panel) view.OnPanelClick(panel);
  EXPECT_EQ(wizardsOpened, 0);
  view.OnPanelClick(3);
  EXPECT_EQ(wizardsOpened, 1);
}

TEST_F(Connections, ListColumnAndRowColours) {
  view.width[Control::LV1] = 132;
  form->LV1Resize();
  EXPECT_EQ(view.columnWidth[1], 107);
  ASSERT_TRUE(view.OnListRowColor);
  EXPECT_EQ(view.OnListRowColor(0), clWhite);
  EXPECT_EQ(view.OnListRowColor(1), clOddRow);
  EXPECT_EQ(view.OnListRowColor(3), clOddRow);
}

// Closing pauses the display: frames that still arrive are not shown.
TEST_F(Connections, ClosingShowsNoFurtherFrame) {
  StartServers();
  Attach("192.168.1.30");
  bool canClose = true;
  form->FormCloseQuery(nullptr, canClose);
  EXPECT_TRUE(canClose);
  Frame(MakeJpeg(64, 48), "192.168.1.30");
  EXPECT_EQ(view.picturesShown, 0);
}

}  // namespace
}  // namespace pavorik::testing
