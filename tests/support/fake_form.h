/*
 * A form whose position, size, window state and screen size live in public fields, so tests set
 * and read geometry without a real window. Show, CloseQuery, Close and Destroying let a test raise
 * the form's events: each calls the matching On handler only when one is assigned.
 */
#pragma once
// A form that keeps its geometry in fields and lets tests raise its events.
#include <algorithm>

#include "platform/form.h"

namespace pavorik::testing {

class FakeForm : public TForm {
 public:
  explicit FakeForm(std::string name = "Form1") { SetName(std::move(name)); }

  int Left() const override { return left; }
  void SetLeft(int value) override { left = value; }
  int Top() const override { return top; }
  void SetTop(int value) override { top = value; }
  int Width() const override { return width; }
  // Width never drops below minWidth: SetWidth(200) with minWidth 400 leaves 400, and with the
  // default 0 a negative value becomes 0.
  void SetWidth(int value) override { width = std::max(value, minWidth); }
  int Height() const override { return height; }
  void SetHeight(int value) override { height = std::max(value, minHeight); }
  TWindowState WindowState() const override { return state; }
  void SetWindowState(TWindowState value) override { state = value; }
  void SetPosition(TPosition value) override { position = value; }
  int ScreenWidth() const override { return screenWidth; }
  int ScreenHeight() const override { return screenHeight; }

  void Show() {
    if (OnShow) OnShow(this);
  }
  bool CloseQuery() {
    // Starts true, so without a handler the form may close; a handler vetoes by setting it false.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
  }
  TCloseAction Close() {
    // caHide is returned unless the OnClose handler changes the action.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    return action;
  }
  void Destroying() {
    if (OnDestroy) OnDestroy(this);
  }

  int left = 100, top = 80, width = 1098, height = 708;
  int minWidth = 0, minHeight = 0;
  int screenWidth = 1920, screenHeight = 1080;
  TWindowState state = TWindowState::wsNormal;
  TPosition position = TPosition::poDesigned;
};

}  // namespace pavorik::testing
