// The settings panel: frame size, white balance, the picture options on the shared
// track bar, sensor defaults and the four switches.
#include "viewer/camera_protocol.h"
#include "viewer/form1.h"
#include "viewer/frame_texts.h"

namespace pavorik {

// Every camera setting is sent as a UDP datagram to CamIP at kCameraPort.
void TForm1::SendToCam(const std::string& message) { ZelUDPS1.UDPServerSendTo(CamIP, kCameraPort, message); }

// The frame size is sent as its list index, not as its text.
void TForm1::Button1Click() { SendToCam(SettingMessage("Resolution", FView.ItemIndex(Control::cbResolution))); }

void TForm1::Button2Click() { SendToCam(SettingMessage("WhiteBalance", FView.ItemIndex(Control::cbWhiteBalance))); }

// The five radio buttons share one track bar, and each checked option is sent with the current
// position.
void TForm1::btnPictureOptionsSETClick() {
  const int position = FView.Position();
  const struct {
    Control button;
    const char* name;
  } options[] = {{Control::rbSaturation, "Saturation"},
                 {Control::rbBrightness, "Brightness"},
                 {Control::rbContrast, "Contrast"},
                 {Control::rbSharpness, "Sharpness"},
                 {Control::rbJpegQuality, "JpegQuality"}};
  for (const auto& option : options) {
    if (FView.Checked(option.button)) SendToCam(SettingMessage(option.name, position));
  }
}

void TForm1::rbSaturationClick() {
  FView.SetMin(-2);
  FView.SetMax(2);
  FView.SetPosition(0);
  // SetPosition raises OnTrackBarChange only when the position changes, so if it was already 0 the
  // caption would stay stale without this line.
  FView.SetCaption(Control::lbValue, std::to_string(FView.Position()));
  FView.SetFocus(Control::btnPictureOptionsSET);
}

// The maximum is set first. Without a bound, the minimum keeps its previous value (for example −2
// after saturation). When the bound is above 12, the view clamps the position up to it.
void TForm1::rbJpegQualityClick() {
  FView.SetMax(20);
  const auto bound = JpegQualityLowerBound(FView.ItemIndex(Control::cbResolution), QualityBoundEvent::QualityChosen);
  if (bound) FView.SetMin(*bound);
  FView.SetPosition(12);
  FView.SetFocus(Control::btnPictureOptionsSET);
}

// The frame size limits the slider only while the JPEG quality option is chosen. A raised minimum
// clamps the position, which updates the caption through the change event.
void TForm1::cbResolutionChange() {
  if (!FView.Checked(Control::rbJpegQuality)) return;
  FView.SetMax(20);
  const auto bound = JpegQualityLowerBound(FView.ItemIndex(Control::cbResolution), QualityBoundEvent::FrameSizeChanged);
  if (bound) FView.SetMin(*bound);
}

void TForm1::tBarChange() { FView.SetCaption(Control::lbValue, std::to_string(FView.Position())); }

// The defaults are sent only after a yes.
void TForm1::Button4Click() {
  if (FHost.application->AskYesNo("Warning! sensor reset takes a while, are you sure?   ", "Question"))
    SendToCam(kSensorDefaults);
}

// Tag 1 means on. Flash at tag 0, for example, becomes tag 1, sends "FLASH_ON" and loads glyph
// "FlashOFF". A null glyph leaves the button's picture unchanged.
void TForm1::Toggle(Control button, const char* sendWhenOff, const char* sendWhenOn, const char* glyphWhenOn,
                    const char* glyphWhenOff) {
  const bool wasOn = FView.Tag(button) == 1;
  FView.SetTag(button, wasOn ? 0 : 1);
  SendToCam(wasOn ? sendWhenOn : sendWhenOff);
  if (const char* glyph = wasOn ? glyphWhenOff : glyphWhenOn) LoadStoredGlyph(button, glyph);
}

void TForm1::btnFlashClick() { Toggle(Control::btnFlash, "FLASH_ON", "FLASH_OFF", "FlashOFF", "FlashON"); }

void TForm1::btnGrayscaleClick() {
  Toggle(Control::btnGrayscale, "GRAYSCALE_ON", "GRAYSCALE_OFF", "GRAYSCALE_OFF", "GRAYSCALE_ON");
}

void TForm1::btnColorBarsClick() { Toggle(Control::btnColorBars, "COLORBARS_ON", "COLORBARS_OFF", nullptr, nullptr); }

// The mirror sends its OFF command first, the reverse of the other switches.
void TForm1::btnFlipHorizontalClick() {
  Toggle(Control::btnFlipHorizontal, "FLIP_HORIZONTAL_OFF", "FLIP_HORIZONTAL_ON", nullptr, nullptr);
}

}  // namespace pavorik
