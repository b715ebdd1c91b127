#pragma once
// The window's logic on a fake window, fake endpoints, the program's own stored
// pictures and a clock that moves only when the test lets time pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fake_application.h"
#include "fake_endpoint.h"
#include "fake_view.h"
#include "fixed_time.h"
#include "manual_dispatcher.h"
#include "platform/utf8_path.h"
#include "resources/embedded_storage.h"
#include "scoped_env.h"
#include "storage/mxstorage.h"
#include "temp_folder.h"
#include "test_frames.h"
#include "viewer/form1.h"
#include "viewer/frame_texts.h"

namespace pavorik::testing {

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() {
    std::string error;
    EXPECT_TRUE(LoadEmbeddedStorage(storage, &error)) << error;
    application->exeName = Utf8FromPath(folder / "Pavorik.exe");
    ViewerHost host{dispatcher, application, clock, [this] { return localTime; }};
    host.openWizard = [this] { ++wizardsOpened; };
    host.reportError = [this](const std::string& line) { reportedErrors.push_back(line); };
    form = std::make_unique<TForm1>(host, view, video, discovery, storage);
    form->FormCreate();
  }
  ~ViewerTest() override { form.reset(); }

  // START, with both endpoints reporting that they run.
  void StartServers() {
    form->btnSrvStartClick();
    video.RaiseStatus(true);
    discovery.RaiseStatus(true);
  }
  // A camera's discovery answer, as the discovery endpoint hands it over.
  void Answer(const std::string& address) { discovery.RaisePacket("esp32_IP:" + address + "\r", address); }
  // A camera listed and attached by a double click.
  void Attach(const std::string& address) {
    if (view.IndexOf(address) < 0) Answer(address);
    view.SelectRow(address);
    form->LV1DblClick();
  }
  void Frame(const std::string& bytes, const std::string& from) { video.RaisePacket(bytes, from); }
  std::vector<std::string> ServerMessages() const {
    std::vector<std::string> out;
    for (const auto& s : video.serverSends) out.push_back(s.data);
    return out;
  }
  std::vector<std::uint8_t> StoredBytes(const char* name) {
    auto bytes = storage.ItemByName(name)->AsStream().Bytes();
    return {bytes.begin(), bytes.end()};
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ManualDispatcher> dispatcher = std::make_shared<ManualDispatcher>(clock);
  std::shared_ptr<FakeApplication> application = std::make_shared<FakeApplication>();
  std::tm localTime = MarchFourteenth();
  FakeView view;
  FakeEndpoint video, discovery;
  TmxStorage storage;
  TempFolder temp;
  const std::filesystem::path& folder = temp.path();
  // Snapshots that cannot go beside the program go into the user's pictures folder:
  // never the real one in a test.
  std::filesystem::path home = folder / "home";
  ScopedEnv homeEnv{"HOME", home.string()};
  ScopedEnv configEnv{"XDG_CONFIG_HOME", (home / ".config").string()};
  std::unique_ptr<TForm1> form;
  int wizardsOpened = 0;
  std::vector<std::string> reportedErrors;  // what went to standard error
};

}  // namespace pavorik::testing
