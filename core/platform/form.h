#pragma once
// What the core needs of a top-level window: its geometry, its placement, the screen
// it lives on and the event slots that components hook. The Qt main window implements
// it; tests use a fake.
#include <functional>

#include "platform/component.h"

namespace pavorik {

enum class TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public TComponent {
 public:
  using TComponent::TComponent;

  // Event slots; components keep the form's own handler and install theirs in its place.
  TNotifyEvent OnShow;            // each time the form is about to become visible
  TCloseQueryEvent OnCloseQuery;  // closing requested; CanClose is true on entry
  TCloseEvent OnClose;            // the form is closing
  TNotifyEvent OnDestroy;         // destruction starts; the form and its components still exist

  // Outer geometry in screen pixels; the form may apply its own size limits.
  virtual int Left() const = 0;
  virtual void SetLeft(int value) = 0;
  virtual int Top() const = 0;
  virtual void SetTop(int value) = 0;
  virtual int Width() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual int Height() const = 0;
  virtual void SetHeight(int value) = 0;

  virtual TWindowState WindowState() const = 0;
  virtual void SetWindowState(TWindowState value) = 0;
  virtual void SetPosition(TPosition value) = 0;

  // Size of the primary screen in pixels.
  virtual int ScreenWidth() const = 0;
  virtual int ScreenHeight() const = 0;
};

}  // namespace pavorik
