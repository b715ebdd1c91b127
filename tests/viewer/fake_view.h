/*
 * Stands in for the main window by storing every setter call in public maps keyed by control, and
 * reads back a default value for any control never set. It imitates what the logic depends on.
 * Track bar limits clamp the position and fire OnTrackBarChange only on a real move. List rows may
 * be inserted only inside a BeginUpdate/EndUpdate bracket, and the selection follows its row.
 * Choosing a combo item copies that item's text. Tests act on it through SelectRow, Type, Check
 * and DragTrackBar, and inspect it through Addresses, Mark and the public fields.
 */
#pragma once
// A window that records what the logic did to it, with the effects the logic relies
// on (the track bar's rules, the list's order), and that tests read like a person
// looking at the screen.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/view.h"

namespace pavorik::testing {

class FakeView : public MainView {
 public:
  struct Row {
    std::string address;
    int image;
  };
  struct LogRun {
    std::string text;
    bool bold;
    TColor color;
  };

  FakeView() {
    for (Control c : kControlPanelChildren) visible[c] = true;
    visible[Control::imgHeader1] = true;
    visible[Control::imgHeader2] = false;
    visible[Control::lbRebootTimeout] = false;
    visible[Control::Memo1] = false;
    texts[Control::ComboBox1] = "0.0.0.0";
    texts[Control::edLocalRxPort] = "3344";
    itemIndex[Control::cbResolution] = 1;
    itemIndex[Control::cbWhiteBalance] = 0;
    width[Control::pnlBackground] = 640;
    height[Control::pnlBackground] = 480;
    width[Control::LV1] = 132;
    checkedRadio = Control::rbSaturation;
    panels = {"Disconnected", "Res: 640x480", "Frame: 0 KB", ""};
  }

  void SetVisible(Control c, bool value) override { visible[c] = value; }
  // Through Get, a control never set reads as hidden, zero wide and with empty text.
  bool Visible(Control c) const override { return Get(visible, c); }
  void SetWidth(Control c, int value) override { width[c] = value; }
  void SetHeight(Control c, int value) override { height[c] = value; }
  int Width(Control c) const override { return Get(width, c); }
  int Height(Control c) const override { return Get(height, c); }
  void SetColor(Control c, TColor value) override { color[c] = value; }
  void SetCaption(Control c, const std::string& value) override { caption[c] = value; }
  void SetDefault(Control c, bool value) override { isDefault[c] = value; }
  std::string Text(Control c) const override { return Get(texts, c); }
  void SetEnabled(Control c, bool value) override { enabled[c] = value; }
  void SetItems(Control c, const std::vector<std::string>& value) override { items[c] = value; }
  int ItemIndex(Control c) const override { return Get(itemIndex, c); }
  // The text follows the index only when items were set and the index lies inside them. Index -1
  // or an empty list changes only the index and keeps the old text.
  void SetItemIndex(Control c, int index) override {
    itemIndex[c] = index;
    auto list = items.find(c);
    if (list != items.end() && index >= 0 && index < static_cast<int>(list->second.size()))
      texts[c] = list->second[static_cast<std::size_t>(index)];
  }
  // Exactly one radio counts as checked, the one last passed to Check or set at construction.
  bool Checked(Control c) const override { return c == checkedRadio; }
  void SetFocus(Control c) override { focused = c; }
  int Tag(Control c) const override { return Get(tags, c); }
  void SetTag(Control c, int value) override { tags[c] = value; }
  void LoadGlyph(Control c, std::span<const std::uint8_t> bytes) override {
    glyphs[c].assign(bytes.begin(), bytes.end());
  }
  void Repaint(Control c) override { ++repaints[c]; }

  int Min() const override { return min_; }
  int Max() const override { return max_; }
  int Position() const override { return position_; }
  // Raising the minimum above the maximum lifts the maximum too. For example, with range -2..2 and
  // position 0, SetMin(5) gives 5..5 and position 5, with one change event.
  void SetMin(int value) override {
    min_ = value;
    max_ = std::max(max_, min_);
    Clamp();
  }
  void SetMax(int value) override {
    max_ = value;
    min_ = std::min(min_, max_);
    Clamp();
  }
  // DragTrackBar goes through here too, so a drag past either end stops at the limit.
  void SetPosition(int value) override { Move(std::clamp(value, min_, max_)); }

  // Only a pointer to the caller's picture is kept, so that picture must outlive later reads of
  // shown. The image control takes the picture's size.
  void SetPicture(const Picture& picture) override {
    shown = &picture;
    pictureCleared = false;
    width[Control::imgCam] = picture.width;
    height[Control::imgCam] = picture.height;
    ++picturesShown;
  }
  // Clearing keeps the last pointer and the count, and only sets the flag that the next SetPicture
  // resets.
  void ClearPicture() override { pictureCleared = true; }

  // at() throws for any index outside the four panels.
  void SetPanelText(int index, const std::string& text) override { panels.at(static_cast<std::size_t>(index)) = text; }
  // One flag is kept for all panels, since the index is ignored.
  void SetPanelHtml(int, bool value) override { panelHtml = value; }
  void SetPanelDark(int, bool value) override { panelDark = value; }
  void SetPanelButton(int, bool value) override { panelButton = value; }

  void ListClear() override {
    rows.clear();
    selected = -1;
  }
  int ListCount() const { return static_cast<int>(rows.size()); }
  // Row may equal the count, which appends. Inserting at or above the selected row shifts the
  // selection so it stays on the same address: with row 1 selected, an insert at 0 makes it 2.
  void ListInsert(int row, const std::string& address, int imageIndex) override {
    if (updating == 0) throw std::logic_error("row added outside BeginUpdate/EndUpdate");
    if (row < 0 || row > ListCount()) throw std::out_of_range("row inserted outside the list");
    rows.insert(rows.begin() + row, Row{address, imageIndex});
    if (selected >= row) ++selected;
  }
  std::string ListAddress(int row) const { return rows.at(static_cast<std::size_t>(row)).address; }
  void ListSetImageIndex(int row, int imageIndex) override {
    rows.at(static_cast<std::size_t>(row)).image = imageIndex;
  }
  void ListBeginUpdate() override { ++updating; }
  void ListEndUpdate() override { --updating; }
  int ListSelCount() const override { return selected >= 0 ? 1 : 0; }
  int ListSelected() const override { return selected; }
  void ListSetColumnWidth(int column, int value) override { columnWidth[column] = value; }

  void MemoCaretToEnd() override {}
  void MemoSetSelStyle(bool bold) override { nextBold = bold; }
  void MemoSetSelColor(TColor value) override { nextColor = value; }
  // Each call adds one run styled with the bold and color last set, so MemoLineCount counts runs,
  // not text lines.
  void MemoSelText(const std::string& text) override { log.push_back({text, nextBold, nextColor}); }
  int MemoLineCount() const override { return static_cast<int>(log.size()); }
  void MemoCaretToLine(int line) override { caretLine = line; }
  void MemoScrollCaret() override { ++logScrolls; }
  bool MemoHideSelection() const override { return hideSelection; }
  void MemoSetHideSelection(bool value) override { hideSelection = value; }

  void SetScreenCursor(TCursor value) override { cursor = value; }

  // What a person does.
  void SelectRow(const std::string& address) { selected = IndexOf(address); }
  void Check(Control radio) { checkedRadio = radio; }
  void Type(Control box, const std::string& text) { texts[box] = text; }
  void DragTrackBar(int value) { SetPosition(value); }

  // What a person sees.
  std::vector<std::string> Addresses() const {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r.address);
    return out;
  }
  // For an unlisted address, IndexOf gives -1, which at() rejects with out_of_range.
  int Mark(const std::string& address) const { return rows.at(static_cast<std::size_t>(IndexOf(address))).image; }
  int IndexOf(const std::string& address) const {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].address == address) return static_cast<int>(i);
    }
    return -1;
  }

  std::map<Control, bool> visible, isDefault, enabled;
  std::map<Control, int> width, height, itemIndex, tags, repaints;
  std::map<Control, TColor> color;
  std::map<Control, std::string> caption, texts;
  std::map<Control, std::vector<std::string>> items;
  std::map<Control, std::vector<std::uint8_t>> glyphs;
  std::map<int, int> columnWidth;
  std::vector<std::string> panels;
  bool panelHtml = false, panelDark = false, panelButton = false;
  std::vector<Row> rows;
  int selected = -1;
  int updating = 0;
  Control checkedRadio;
  Control focused = Control::btnSrvStart;
  const Picture* shown = nullptr;
  bool pictureCleared = false;
  int picturesShown = 0;
  std::vector<LogRun> log;
  bool nextBold = false;
  TColor nextColor = 0;
  int caretLine = -1;
  int logScrolls = 0;
  bool hideSelection = true;
  TCursor cursor = TCursor::crDefault;
  // Counts only real moves of the position, from setters or limit changes.
  int trackBarChanges = 0;

 private:
  template <class Map>
  static typename Map::mapped_type Get(const Map& map, Control c) {
    auto found = map.find(c);
    return found == map.end() ? typename Map::mapped_type{} : found->second;
  }
  void Clamp() { Move(std::clamp(position_, min_, max_)); }
  // An unchanged value returns early, so clamping that changes nothing neither counts nor fires
  // the event.
  void Move(int value) {
    if (value == position_) return;
    position_ = value;
    ++trackBarChanges;
    if (OnTrackBarChange) OnTrackBarChange();
  }
  // The track bar starts at -2..2 with position 0.
  int min_ = -2, max_ = 2, position_ = 0;
};

}  // namespace pavorik::testing
