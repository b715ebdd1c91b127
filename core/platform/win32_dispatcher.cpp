#include "platform/win32_dispatcher.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pavorik {
namespace {

constexpr wchar_t kWindowClass[] = L"PavorikDispatcherWindow";

std::system_error LastError(const char* what) {
  return std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

}  // namespace

// A Win32 timer of the hidden window; its WM_TIMER runs the tick.
class Win32Dispatcher::Win32Timer : public Timer {
 public:
  Win32Timer(Win32Dispatcher& owner, UINT_PTR id) : owner_(owner), id_(id) { owner_.timers_[id_] = this; }
  ~Win32Timer() override {
    if (enabled_) ::KillTimer(owner_.window_, id_);
    owner_.timers_.erase(id_);
  }

  // Switching on a timer that is on changes nothing; off and on again starts a new period.
  void SetEnabled(bool value) override {
    if (value == enabled_) return;
    if (value)
      Arm();
    else
      ::KillTimer(owner_.window_, id_);
    enabled_ = value;
  }
  bool Enabled() const override { return enabled_; }
  void SetInterval(std::chrono::milliseconds interval) override {
    interval_ = interval;
    if (enabled_) Arm();  // SetTimer on a running timer restarts its period
  }

  void Tick() {
    if (enabled_ && OnTimer) OnTimer();
  }

 private:
  void Arm() {
    const auto ms = std::clamp<long long>(interval_.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    if (::SetTimer(owner_.window_, id_, static_cast<UINT>(ms), nullptr) == 0) throw LastError("SetTimer");
  }

  Win32Dispatcher& owner_;
  const UINT_PTR id_;
  bool enabled_ = false;
  std::chrono::milliseconds interval_{1000};
};

Win32Dispatcher::Win32Dispatcher() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32Dispatcher::WindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    if (::RegisterClassExW(&windowClass) == 0) throw LastError("RegisterClassExW");
  });
  window_ =
      ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) throw LastError("CreateWindowExW");
}

Win32Dispatcher::~Win32Dispatcher() {
  Shutdown();
  ::DestroyWindow(window_);
}

void Win32Dispatcher::SetExceptionHandler(std::function<void(const std::exception&)> handler) {
  on_exception_ = std::move(handler);
}

LRESULT CALLBACK Win32Dispatcher::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Dispatcher*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;  // messages come before CreateWindowExW returns
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Dispatcher*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT Win32Dispatcher::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kInvokeMessage:
      if (!peeking_) RunReporting([this] { RunQueued(); });
      return 0;
    case kPostMessage:
      post_wake_pending_ = false;
      RunReporting([this] { RunQueued(); });
      return 0;
    case WM_TIMER: RunReporting([this, wParam] { Tick(wParam); }); return 0;
    default: return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

void Win32Dispatcher::RunReporting(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    if (on_exception_) on_exception_(e);
  } catch (...) {
    if (on_exception_) on_exception_(std::runtime_error("unknown exception"));
  }
}

void Win32Dispatcher::RunQueued() {
  try {
    QueueDispatcher::ProcessPending();
  } catch (...) {
    if (PendingCount() > 0) Wake();
    throw;
  }
}

void Win32Dispatcher::Tick(UINT_PTR id) {
  // A tick may have destroyed this timer since Windows queued its message.
  if (const auto found = timers_.find(id); found != timers_.end()) found->second->Tick();
}

void Win32Dispatcher::ProcessPending() {
  // Each timer ticks at most once a call, as with the plain queue, so that a tick slower
  // than its period cannot keep the loop going.
  std::vector<UINT_PTR> ticked;
  MSG message;
  for (;;) {
    peeking_ = true;
    const BOOL got = ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
    peeking_ = false;
    if (!got) break;
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // Our own messages are handled here rather than dispatched, so that an exception
    // of the work reaches ProcessPending's caller as with the plain queue.
    if (message.hwnd == window_ && message.message == kPostMessage) {
      post_wake_pending_ = false;
    } else if (message.hwnd == window_ && message.message == WM_TIMER) {
      if (std::find(ticked.begin(), ticked.end(), message.wParam) != ticked.end()) continue;
      ticked.push_back(message.wParam);
      Tick(message.wParam);
    } else {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  RunQueued();
}

std::unique_ptr<Timer> Win32Dispatcher::CreateTimer() { return std::make_unique<Win32Timer>(*this, next_timer_id_++); }

void Win32Dispatcher::Wake() {
  // One posted message at a time is enough: its handling runs everything queued by then.
  if (post_wake_pending_.exchange(true)) return;
  if (!::PostMessageW(window_, kPostMessage, 0, 0)) post_wake_pending_ = false;
}

void Win32Dispatcher::WakeForInvoke() {
  // Sent, not posted, so that it overtakes posted messages as a SendMessage would; the
  // caller waits on the queue's completion instead of inside SendMessage, where a
  // Shutdown could not release it.
  ::SendNotifyMessageW(window_, kInvokeMessage, 0, 0);
}

void Win32Dispatcher::WaitUntil(std::chrono::milliseconds deadline) {
  if (PendingCount() > 0) return;
  const long long remaining = std::max<long long>((deadline - clock().Now()).count(), 0);
  const auto timeout = static_cast<DWORD>(std::min<long long>(remaining, INFINITE - 1));
  // Input already seen by an earlier peek counts as well, so nothing pending is slept over.
  ::MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace pavorik
