/*
 * Nothing is stored, so a value set is never read back: SetWidth followed by Width gives 0, and
 * SetItemIndex followed by ItemIndex gives -1.
 */
#pragma once
// A window that shows nothing: every operation does nothing and reads back a neutral
// value. Benchmarks and tests derive from it to watch only the operations they need.
#include "viewer/view.h"

namespace pavorik {

// Every member is a non-final override of MainView, so a derived class replaces only the ones it
// watches and the rest keep these constants.
class NullView : public MainView {
 public:
  void SetVisible(Control, bool) override {}
  // The one query answering true: every control reads as visible, while Checked and
  // MemoHideSelection read false.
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
  // -1 here and in ListSelected are the only negative answers; ListSelCount gives 0 alongside
  // them.
  int ItemIndex(Control) const override { return -1; }
  void SetItemIndex(Control, int) override {}
  bool Checked(Control) const override { return false; }
  void SetFocus(Control) override {}
  int Tag(Control) const override { return 0; }
  void SetTag(Control, int) override {}
  void LoadGlyph(Control, std::span<const std::uint8_t>) override {}
  void Repaint(Control) override {}
  // Min, Max and Position all read 0, an empty range with the position at both ends.
  int Min() const override { return 0; }
  int Max() const override { return 0; }
  int Position() const override { return 0; }
  void SetMin(int) override {}
  void SetMax(int) override {}
  void SetPosition(int) override {}
  // Takes the picture by const reference and keeps nothing of it.
  void SetPicture(const Picture&) override {}
  void ClearPicture() override {}
  void SetPanelText(int, const std::string&) override {}
  void SetPanelHtml(int, bool) override {}
  void SetPanelDark(int, bool) override {}
  void SetPanelButton(int, bool) override {}
  void ListClear() override {}
  void ListInsert(int, const std::string&, int) override {}
  void ListSetImageIndex(int, int) override {}
  void ListBeginUpdate() override {}
  void ListEndUpdate() override {}
  int ListSelCount() const override { return 0; }
  int ListSelected() const override { return -1; }
  void ListSetColumnWidth(int, int) override {}
  void MemoCaretToEnd() override {}
  void MemoSetSelStyle(bool) override {}
  void MemoSetSelColor(TColor) override {}
  void MemoSelText(const std::string&) override {}
  // A count of 0, so a loop from 0 up to it runs no times.
  int MemoLineCount() const override { return 0; }
  void MemoCaretToLine(int) override {}
  void MemoScrollCaret() override {}
  bool MemoHideSelection() const override { return false; }
  void MemoSetHideSelection(bool) override {}
  void SetScreenCursor(TCursor) override {}
};

}  // namespace pavorik
