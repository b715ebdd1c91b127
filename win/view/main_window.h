#pragma once
// Form1's window on plain Win32 and the common controls: every control of the main
// window at its designed place, size, caption, hint, colour and font, the docking of its
// five regions, and the view operations and form services that the viewer's logic and
// the components use.
//
// The message loop that runs it is the program's: GetMessage, then PreTranslate(msg)
// (Tab between the controls, Enter on the default button), and TranslateMessage and
// DispatchMessage unless PreTranslate took the message. An accepted close hides the
// window and posts WM_QUIT; the program then calls FireDestroy and destroys this object.
#include <windows.h>
// windows.h first
#include <commctrl.h>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/form.h"
#include "viewer/view.h"
#include "viewer/view_event.h"
#include "win/view/bitmap.h"

namespace pavorik {

class PictureArea;
class StatusBar;

class Win32MainWindow : public TForm, public MainView {
 public:
  static constexpr int kClientWidth = 1082;
  static constexpr int kClientHeight = 669;
  static constexpr int kMinWidth = 745;
  static constexpr int kMinHeight = 660;

  // Creates the window and every control, hidden.
  explicit Win32MainWindow(HINSTANCE instance);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  HWND Handle() const { return window_; }
  // The child window behind a control, for tests and screenshots. imgCam, the banners
  // and lbRebootTimeout are painted on pnlBackground and give its window.
  HWND Window(Control c) const;

  // The controls' events (clicks by the user, the list's double click and resize, a
  // change of cbResolution by the user) and the window's own resize.
  std::function<void(Control, ViewEvent)> OnControlEvent;
  std::function<void()> OnFormResize;
  // Where exceptions from handlers go (the application's central handler); no exception
  // crosses a window procedure.
  std::function<void(const std::exception&)> OnException;

  // Destruction starts: raises OnDestroy while the window and its components exist.
  void FireDestroy();
  // Raises OnShow, then shows the window in its WindowState.
  void Show();
  // For the program's message loop: true when the message was handled here (keyboard
  // navigation of the window's controls) and must not be dispatched.
  bool PreTranslate(MSG& msg);

  // The camera list as it stands: rows, a row's whole address and its mark image.
  int ListCount() const;
  std::string ListAddress(int row) const;
  int ListImageIndex(int row) const;
  TColor Color(Control c) const;
  bool HourGlass() const { return hourGlass_; }
  bool IsDefault(Control c) const { return c == Control::btnSrvStart && startIsDefault_; }
  StatusBar& StatusBar1() const { return *statusBar_; }
  PictureArea& PictureArea1() const { return *pictureArea_; }
  // The control's hint (tooltip), empty when it has none.
  std::string Hint(Control c) const;
  // The glyph a picture button shows now (empty when none).
  const Bitmap& Glyph(Control c) const;

  // --- TForm ---
  int Left() const override;
  void SetLeft(int value) override;
  int Top() const override;
  void SetTop(int value) override;
  int Width() const override;
  void SetWidth(int value) override;
  int Height() const override;
  void SetHeight(int value) override;
  TWindowState WindowState() const override;
  void SetWindowState(TWindowState value) override;
  // The window opened where Windows placed it; Left and Top move it afterwards.
  void SetPosition(TPosition) override {}
  int ScreenWidth() const override;
  int ScreenHeight() const override;

  // --- MainView ---
  void SetVisible(Control c, bool value) override;
  bool Visible(Control c) const override;
  void SetWidth(Control c, int value) override;
  void SetHeight(Control c, int value) override;
  int Width(Control c) const override;
  int Height(Control c) const override;
  void SetColor(Control c, TColor value) override;
  void SetCaption(Control c, const std::string& value) override;
  void SetDefault(Control c, bool value) override;
  std::string Text(Control c) const override;
  void SetEnabled(Control c, bool value) override;
  void SetItems(Control c, const std::vector<std::string>& items) override;
  int ItemIndex(Control c) const override;
  void SetItemIndex(Control c, int index) override;
  bool Checked(Control c) const override;
  void SetFocus(Control c) override;
  int Tag(Control c) const override;
  void SetTag(Control c, int value) override;
  void LoadGlyph(Control c, std::span<const std::uint8_t> bytes) override;
  void Repaint(Control c) override;
  int Min() const override { return min_; }
  int Max() const override { return max_; }
  int Position() const override { return position_; }
  void SetMin(int value) override;
  void SetMax(int value) override;
  void SetPosition(int value) override;
  void SetPicture(const Picture& picture) override;
  void ClearPicture() override;
  void SetPanelText(int index, const std::string& text) override;
  void SetPanelHtml(int index, bool html) override;
  void SetPanelDark(int index, bool dark) override;
  void SetPanelButton(int index, bool button) override;
  void ListClear() override;
  void ListInsert(int row, const std::string& address, int imageIndex) override;
  void ListSetImageIndex(int row, int imageIndex) override;
  void ListBeginUpdate() override;
  void ListEndUpdate() override;
  int ListSelCount() const override;
  int ListSelected() const override;
  void ListSetColumnWidth(int column, int width) override;
  void MemoCaretToEnd() override;
  void MemoSetSelStyle(bool bold) override;
  void MemoSetSelColor(TColor color) override;
  void MemoSelText(const std::string& text) override;
  int MemoLineCount() const override;
  void MemoCaretToLine(int line) override;
  void MemoScrollCaret() override;
  bool MemoHideSelection() const override { return memoHideSelection_; }
  void MemoSetHideSelection(bool value) override;
  void SetScreenCursor(TCursor cursor) override;

 private:
  struct Fonts;
  struct Row {
    std::string address;
    int image = 0;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void BuildControlPanel();
  void BuildCamList();
  void BuildStatusAndLog();
  void AddHint(Control c, const wchar_t* hint);
  HWND Create(Control c, HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style,
              const RECT& place, HFONT font, DWORD exStyle = 0);
  HWND PictureButton(Control c, const RECT& place, const wchar_t* hint, const char* glyph);
  void Relayout();
  void Guard(const std::function<void()>& handler);
  void Fire(Control c, ViewEvent e);
  void OnCommand(int id, int code);
  LRESULT OnNotify(const NMHDR& header);
  LRESULT ListCustomDraw(NMLVCUSTOMDRAW& draw);
  void DrawPictureButton(const DRAWITEMSTRUCT& item);
  LRESULT ControlColor(UINT message, HDC dc, HWND control);
  void OnEnter();
  void CloseRequested();
  void ApplyTrackBar(int oldPosition);
  static Control ControlOfId(int id);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  std::unique_ptr<Fonts> fonts_;
  std::array<HWND, static_cast<std::size_t>(Control::Memo1) + 1> windows_{};
  HWND panel1_ = nullptr;
  HWND panel2_ = nullptr;
  HWND tooltip_ = nullptr;
  HIMAGELIST marks_ = nullptr;
  std::unique_ptr<StatusBar> statusBar_;
  std::unique_ptr<PictureArea> pictureArea_;
  std::map<Control, int> tags_;
  std::map<Control, Bitmap> glyphs_;
  std::map<Control, std::wstring> captions_;
  std::vector<Row> rows_;
  std::map<TColor, HBRUSH> brushes_;
  int controlPanelHeight_ = 103;
  int camListWidth_ = 144;
  int min_ = -2, max_ = 2, position_ = 0;
  Control checkedRadio_ = Control::rbSaturation;
  bool startIsDefault_ = true;
  bool memoHideSelection_ = true;
  bool hourGlass_ = false;
  int listUpdates_ = 0;
  TWindowState pendingState_ = TWindowState::wsNormal;
};

}  // namespace pavorik
