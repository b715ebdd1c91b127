#pragma once
// A main view that records what is done to the status bar's panels and ignores the rest.
#include <map>
#include <string>
#include <vector>

#include "viewer/null_view.h"

namespace pavorik::testing {

class PanelRecordingView : public NullView {
 public:
  struct Panel {
    std::string text;
    bool html = true;  // panel 3 starts in HTML style, light, without button
    bool dark = false;
    bool button = false;
  };
  Panel panels[4];
  std::vector<std::string> calls;  // "text 3 ...", "html 3 1", ...

  void SetPanelText(int index, const std::string& text) override {
    panels[index].text = text;
    calls.push_back("text " + std::to_string(index) + " " + text);
  }
  void SetPanelHtml(int index, bool html) override {
    panels[index].html = html;
    calls.push_back("html " + std::to_string(index) + " " + std::to_string(html));
  }
  void SetPanelDark(int index, bool dark) override {
    panels[index].dark = dark;
    calls.push_back("dark " + std::to_string(index) + " " + std::to_string(dark));
  }
  void SetPanelButton(int index, bool button) override {
    panels[index].button = button;
    calls.push_back("button " + std::to_string(index) + " " + std::to_string(button));
  }
};

}  // namespace pavorik::testing
