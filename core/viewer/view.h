#pragma once
// The view operations: what the viewer's logic needs of the main window's controls,
// by the controls' names. The Qt window carries them out; tests use a recording fake.
// Everything here runs on the window's thread.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "viewer/pixel_memory.h"

namespace pavorik {

// The main window's controls by their design names; each with its caption and role.
enum class Control {
  // The control panel across the top, and its children.
  pnlControlPanel,
  grbxUDPsrv,         // group box "UDP SERWER": holds the server controls
  pnlLED,             // lamp of the video endpoint (blue stopped, aqua running)
  pnlCamAttach,       // lamp of the discovery endpoint (dark green / lime)
  Label5,             // "Local IP:"
  ComboBox1,          // local address both endpoints bind to
  Label6,             // "RX Port"
  edLocalRxPort,      // receive port of the video endpoint, "3344"
  btnSrvStart,        // "START" / "STOP": starts and stops the servers
  btnFlash,           // picture button: flash lamp on / off
  btnSnapshot,        // picture button: save the next frame
  btnGrayscale,       // picture button: black & white / colour
  btnColorBars,       // picture button: colour bar test picture on / off
  btnFlipHorizontal,  // picture button: mirror on / off
  SpeedButton1,       // small picture button: restart the camera board
  Label1,             // "res: "
  cbResolution,       // frame size choice
  Button1,            // "SET" beside cbResolution: sends the frame size
  Label2,             // "white balance:"
  cbWhiteBalance,     // white balance choice
  Button2,            // "SET" beside cbWhiteBalance: sends the white balance
  Button4,            // "defaults": resets the camera's sensor settings
  GroupBox1,          // group box "Picture options"
  tBar,               // track bar: the picture option's value
  lbValue,            // the track bar's position as a number
  rbSaturation,       // radio buttons choosing the picture option...
  rbContrast,
  rbBrightness,
  rbSharpness,
  rbJpegQuality,         // ...the last one being the JPEG quality
  btnPictureOptionsSET,  // "SET" in GroupBox1: sends the picture option
  // The camera list panel on the left.
  pnlCamList,
  Button3,  // "Refresh Cam List": clears the list and sweeps again
  LV1,      // the camera list: a mark and an address a row
  // The picture area.
  ScrollBox1,       // scrolls when the picture is larger than the window
  pnlBackground,    // the picture's panel, sized to the frame
  imgCam,           // the camera's picture
  imgHeader1,       // banner while stopped ("offline")
  imgHeader2,       // banner while the server runs ("online")
  lbRebootTimeout,  // the restart countdown, "19 sec"
  // The status bar and the hidden error log.
  StatusBar1,
  Memo1,
};

// The direct children of the control panel, which ShowControlPanel shows or hides.
inline constexpr Control kControlPanelChildren[] = {
    Control::grbxUDPsrv,   Control::btnFlash,          Control::btnSnapshot,  Control::btnGrayscale,
    Control::btnColorBars, Control::btnFlipHorizontal, Control::SpeedButton1, Control::Label1,
    Control::cbResolution, Control::Button1,           Control::Label2,       Control::cbWhiteBalance,
    Control::Button2,      Control::Button4,           Control::GroupBox1,
};

using TColor = std::uint32_t;  // 0xRRGGBB
inline constexpr TColor clBlue = 0x0000FF, clAqua = 0x00FFFF, clGreen = 0x008000, clLime = 0x00FF00, clRed = 0xFF0000,
                        clWhite = 0xFFFFFF, clOddRow = 0xFFFFE8;

enum class TCursor { crDefault, crHourGlass };

// Camera list marks (image indexes).
inline constexpr int kMarkIdle = 0, kMarkLive = 1, kMarkLost = 2;

// A decoded picture: rows of 4-byte pixels B, G, R, X. The view may keep showing the
// buffer until the next SetPicture or ClearPicture, so its owner keeps it alive.
struct Picture {
  int width = 0;
  int height = 0;
  PixelBuffer pixels;
  int Stride() const { return width * 4; }
};

class MainView {
 public:
  virtual ~MainView() = default;

  // Any control: shows or hides it at once.
  virtual void SetVisible(Control c, bool value) = 0;
  virtual bool Visible(Control c) const = 0;
  // Panels and the picture: docked neighbours re-flow.
  virtual void SetWidth(Control c, int value) = 0;
  virtual void SetHeight(Control c, int value) = 0;
  virtual int Width(Control c) const = 0;
  virtual int Height(Control c) const = 0;
  virtual void SetColor(Control c, TColor value) = 0;
  virtual void SetCaption(Control c, const std::string& value) = 0;
  // Whether Enter presses the button.
  virtual void SetDefault(Control c, bool value) = 0;
  virtual std::string Text(Control c) const = 0;
  virtual void SetEnabled(Control c, bool value) = 0;
  // ComboBox1's list, replaced whole; its text stays.
  virtual void SetItems(Control c, const std::vector<std::string>& items) = 0;
  // Selecting from the program raises no change event; a combo box's text follows.
  virtual int ItemIndex(Control c) const = 0;
  virtual void SetItemIndex(Control c, int index) = 0;
  virtual bool Checked(Control c) const = 0;
  virtual void SetFocus(Control c) = 0;
  // The picture buttons keep their on/off state here.
  virtual int Tag(Control c) const = 0;
  virtual void SetTag(Control c, int value) = 0;
  // Replaces a picture button's glyph with the bitmap (BMP) in bytes.
  virtual void LoadGlyph(Control c, std::span<const std::uint8_t> bytes) = 0;
  virtual void Repaint(Control c) = 0;

  // tBar. Min above Max raises Max, Max below Min lowers Min; Position is clamped into
  // Min..Max. Every change of Position, also by the program or by clamping, calls
  // OnTrackBarChange once.
  virtual int Min() const = 0;
  virtual int Max() const = 0;
  virtual int Position() const = 0;
  virtual void SetMin(int value) = 0;
  virtual void SetMax(int value) = 0;
  virtual void SetPosition(int value) = 0;
  std::function<void()> OnTrackBarChange;

  // imgCam takes the picture's size; ClearPicture shows an empty picture, keeping the size.
  virtual void SetPicture(const Picture& picture) = 0;
  virtual void ClearPicture() = 0;

  // Status bar panel 0..3.
  virtual void SetPanelText(int index, const std::string& text) = 0;
  // Panel looks: text rendered as the small HTML subset (font size/face/color, b,
  // blink), the dark appearance, drawn as a push button.
  virtual void SetPanelHtml(int index, bool html) = 0;
  virtual void SetPanelDark(int index, bool dark) = 0;
  virtual void SetPanelButton(int index, bool button) = 0;
  // A click on a status bar panel, with its index from 0.
  std::function<void(int index)> OnPanelClick;

  // LV1: rows of one camera address (first sub-item) and one mark (image index). The
  // logic keeps the rows' order and addresses itself (CameraList) and tells the list
  // where each new row goes.
  virtual void ListClear() = 0;
  // Inserts a row before row (at the end when row is the count). The address is valid
  // UTF-8 of any length; the list may show a long one cut short.
  virtual void ListInsert(int row, const std::string& address, int imageIndex) = 0;
  virtual void ListSetImageIndex(int row, int imageIndex) = 0;
  virtual void ListBeginUpdate() = 0;
  virtual void ListEndUpdate() = 0;
  virtual int ListSelCount() const = 0;
  // The selected row, -1 when none.
  virtual int ListSelected() const = 0;
  virtual void ListSetColumnWidth(int column, int width) = 0;
  // Asks for the brush colour of a row's sub-item cells before they are drawn.
  std::function<TColor(int row)> OnListRowColor;

  // Memo1, the rich-text error log.
  virtual void MemoCaretToEnd() = 0;
  virtual void MemoSetSelStyle(bool bold) = 0;
  virtual void MemoSetSelColor(TColor color) = 0;
  virtual void MemoSelText(const std::string& text) = 0;
  virtual int MemoLineCount() const = 0;
  virtual void MemoCaretToLine(int line) = 0;
  virtual void MemoScrollCaret() = 0;
  virtual bool MemoHideSelection() const = 0;
  virtual void MemoSetHideSelection(bool value) = 0;

  // The screen's cursor, for the whole application.
  virtual void SetScreenCursor(TCursor cursor) = 0;
};

}  // namespace pavorik
