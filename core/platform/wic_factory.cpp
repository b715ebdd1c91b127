#include "platform/wic_factory.h"

#include <wrl/client.h>

#include <system_error>

namespace pavorik {
namespace {

class ComThread {
 public:
  ComThread() : started_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
    // A thread already in a single-threaded apartment (a window thread that started
    // COM itself) keeps it: the factory is free-threaded and works there too.
    if (FAILED(started_) && started_ != RPC_E_CHANGED_MODE) Fail(started_, "CoInitializeEx");
    const HRESULT made =
        ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory_));
    if (FAILED(made)) {
      End();
      Fail(made, "CoCreateInstance(WICImagingFactory)");
    }
  }
  ~ComThread() { End(); }
  ComThread(const ComThread&) = delete;
  ComThread& operator=(const ComThread&) = delete;

  IWICImagingFactory& Factory() { return *factory_.Get(); }

 private:
  [[noreturn]] static void Fail(HRESULT result, const char* what) {
    throw std::system_error(static_cast<int>(result), std::system_category(), what);
  }
  void End() {
    factory_.Reset();
    if (SUCCEEDED(started_)) ::CoUninitialize();
    started_ = E_FAIL;
  }

  HRESULT started_;
  Microsoft::WRL::ComPtr<IWICImagingFactory> factory_;
};

}  // namespace

IWICImagingFactory& ThisThreadsWicFactory() {
  thread_local ComThread thread;
  return thread.Factory();
}

}  // namespace pavorik
