#include "viewer/update_check.h"

#include <thread>

namespace pavorik {

TUpdateCheck::TUpdateCheck(std::shared_ptr<Dispatcher> dispatcher, MainView& view, UpdateSettings settings,
                           std::function<void()> openWizard)
    : dispatcher_(std::move(dispatcher)),
      view_(view),
      settings_(std::move(settings)),
      openWizard_(std::move(openWizard)),
      link_(std::make_shared<Link>()) {
  link_->owner = this;
}

TUpdateCheck::~TUpdateCheck() { link_->owner = nullptr; }

void TUpdateCheck::Start() {
  // The worker holds what it uses; it never touches this object or the view.
  auto worker = [link = link_, dispatcher = dispatcher_, settings = settings_]() {
    try {
      TWebUpdate update(settings);
      update.SetURL(settings.CheckURL());
      const bool available = update.NewVersionAvailable();
      std::string text = update.NewVersionInfo();
      // Settings that name no server fail on purpose (the demo, tests): nothing to tell.
      std::string error = settings.host.empty() ? std::string() : update.LastError();
      // The results travel with the message, so the window reads them only after it.
      dispatcher->Post([link, available, text = std::move(text), error = std::move(error)]() {
        TUpdateCheck* owner = link->owner;
        if (!owner) return;  // the window is gone
        if (!error.empty() && owner->OnCheckFailed) owner->OnCheckFailed("Update check failed: " + error);
        if (!owner->UpdateMessageSeen_) {  // the values are written once per run
          owner->UpdateAvailable_ = available;
          owner->NewVersionText_ = text;
        }
        owner->WMUpdateCheck();
      });
    } catch (...) {
      // A failed check reports nothing; panel 3 stays as it is.
    }
  };
  try {
    std::thread(std::move(worker)).detach();
  } catch (const std::system_error&) {
    // No thread, no check.
  }
}

void TUpdateCheck::WMUpdateCheck() {
  if (UpdateMessageSeen_) return;
  UpdateMessageSeen_ = true;
  ShowUpdateState();
}

void TUpdateCheck::ShowUpdateState() {
  if (UpdateAvailable_) {
    view_.SetPanelHtml(kPanel, true);
    view_.SetPanelText(kPanel,
                       "<FONT size=\"14\" face=\"Consolas\" color=\"#ff0044\"><B><blink>Click && get update: ver." +
                           NewVersionText_ + "</blink></B></font>");
    view_.SetPanelDark(kPanel, true);
    view_.SetPanelButton(kPanel, true);
  } else {
    std::string text = "It's current ver. of Pavorik " + VersionText();
    if (NewVersionText_.empty()) text += " (web check error)";
    view_.SetPanelText(kPanel, text);
  }
}

void TUpdateCheck::StatusBar1PanelClick(int PanelIndex) {
  if (PanelIndex == kPanel && openWizard_) openWizard_();
}

void TUpdateCheck::WebUpdate1AppRestart(bool& Allow) { Allow = true; }

std::string TUpdateCheck::VersionText() const { return pavorik::VersionText(settings_.runningVersion); }

}  // namespace pavorik
