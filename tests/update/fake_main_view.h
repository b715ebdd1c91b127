/*
 * Panel changes are kept twice over: panels holds the latest text and style of each index, and
 * calls keeps every change in order, so a test can check either how the status bar ends up or the
 * exact sequence that got it there. Every other MainView member does nothing and answers with a
 * fixed neutral value (visible, index -1, zero, empty text), so code under test that reads those
 * controls always takes the same path.
 */
#pragma once
// A main view that records what is done to the status bar's panels and ignores the rest.
#include <map>
#include <string>
#include <vector>

#include "viewer/view.h"

namespace pavorik::testing {

class PanelRecordingView : public MainView {
 public:
  // Every one of the four panels starts with these values, not only panel 3.
  struct Panel {
    std::string text;
    bool html = true;  // panel 3 starts in HTML style, light, without button
    bool dark = false;
    bool button = false;
  };
  // Indexed directly by the panel number without a check, so callers may only pass 0 to 3.
  Panel panels[4];
  // Booleans go through std::to_string as integers, so SetPanelDark(2, true) logs "dark 2 1" and
  // false logs "0".
  std::vector<std::string> calls;  // "text 3 ...", "html 3 1", ...

  void SetPanelText(int index, const std::string& text) override {
    panels[index].text = text;
    // The text follows a single space, so an empty text logs "text 3 " with the space kept.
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

  void SetVisible(Control, bool) override {}
  bool Visible(Control) const override { return true; }
  void SetWidth(Control, int) override {}
  void SetHeight(Control, int) override {}
  int Width(Control) const override { return 0; }
  int Height(Control) const override { return 0; }
  void SetColor(Control, TColor) override {}
  void SetCaption(Control, const std::string&) override {}
  void SetDefault(Control, bool) override {}
  std::string Text(Control) const override { return {}; }
  void SetEnabled(Control, bool) override {}
  void SetItems(Control, const std::vector<std::string>&) override {}
  // -1 is the usual answer for a list with nothing selected.
  int ItemIndex(Control) const override { return -1; }
  void SetItemIndex(Control, int) override {}
  bool Checked(Control) const override { return false; }
  void SetFocus(Control) override {}
  int Tag(Control) const override { return 0; }
  void SetTag(Control, int) override {}
  void LoadGlyph(Control, std::span<const std::uint8_t>) override {}
  void Repaint(Control) override {}
  int Min() const override { return 0; }
  int Max() const override { return 0; }
  int Position() const override { return 0; }
  void SetMin(int) override {}
  void SetMax(int) override {}
  void SetPosition(int) override {}
  void SetPicture(const Picture&) override {}
  void ClearPicture() override {}
  void ListClear() override {}
  int ListCount() const override { return 0; }
  void ListAdd(const std::string&, int) override {}
  std::string ListAddress(int) const override { return {}; }
  void ListSetImageIndex(int, int) override {}
  void ListBeginUpdate() override {}
  void ListEndUpdate() override {}
  void ListCustomSort(const std::function<int(const std::string&, const std::string&)>&) override {}
  int ListSelCount() const override { return 0; }
  int ListSelected() const override { return -1; }
  void ListSetColumnWidth(int, int) override {}
  void MemoCaretToEnd() override {}
  void MemoSetSelStyle(bool) override {}
  void MemoSetSelColor(TColor) override {}
  void MemoSelText(const std::string&) override {}
  int MemoLineCount() const override { return 0; }
  void MemoCaretToLine(int) override {}
  void MemoScrollCaret() override {}
  bool MemoHideSelection() const override { return false; }
  void MemoSetHideSelection(bool) override {}
  void SetScreenCursor(TCursor) override {}
};

}  // namespace pavorik::testing
