#pragma once
// StatusBar1 on the common status bar: four owner-drawn panels with centred text, the
// last one filling the rest of the bar. A panel in HTML style shows the small markup of
// panel_markup.h (colour, face, size, bold) and blinks the text inside <blink> while such
// text is shown; a panel can be drawn dark or as a push button. A click reports the
// panel's index; reached with Tab, Space or Enter click the last panel, which offers the
// update.
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/panel_markup.h"

namespace pavorik {

class StatusBar {
 public:
  static constexpr int kPanels = 4;
  static constexpr int kHeight = 25;
  static constexpr UINT kBlinkMs = 500;

  StatusBar(HWND parent, int id, HFONT font);
  ~StatusBar();
  StatusBar(const StatusBar&) = delete;
  StatusBar& operator=(const StatusBar&) = delete;

  HWND Handle() const { return window_; }
  // After the bar's size changed: the last panel follows its right end.
  void Resized();

  void SetPanelText(int index, const std::string& text);
  const std::string& PanelText(int index) const;
  // The text without its markup, as the panel shows it.
  std::string ShownText(int index) const;
  void SetPanelHtml(int index, bool html);
  void SetPanelDark(int index, bool dark);
  void SetPanelButton(int index, bool button);
  bool PanelHtml(int index) const;
  bool PanelDark(int index) const;
  bool PanelButton(int index) const;
  int PanelWidth(int index) const;
  RECT PanelRect(int index) const;
  // Whether the blink timer runs, and whether blinking text is shown at this moment.
  bool Blinking() const { return blinking_; }
  bool BlinkPhaseShown() const { return blinkShown_; }
  // One tick of the blink timer.
  void Blink();

  // From the parent's WM_DRAWITEM for this bar, and its WM_NOTIFY NM_CLICK.
  void Draw(const DRAWITEMSTRUCT& item);
  void Clicked(int index);

  std::function<void(int index)> OnPanelClick;

 private:
  struct Run;
  struct Panel {
    std::string text;
    std::vector<std::unique_ptr<Run>> runs;
    bool html = false;
    bool dark = false;
    bool button = false;
  };
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self);
  Panel& At(int index);
  const Panel& At(int index) const;
  void Parse(int index);
  void UpdateBlinkTimer();
  void Invalidate(int index);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::array<Panel, kPanels> panels_;
  bool blinking_ = false;
  bool blinkShown_ = true;
};

}  // namespace pavorik
