#include "platform/wic_factory.h"

#include <system_error>

namespace pavorik {
namespace {

[[noreturn]] void Fail(HRESULT result, const char* what) {
  throw std::system_error(static_cast<int>(result), std::system_category(), what);
}

}  // namespace

IWICImagingFactory& WicFactory() {
  // Nothing is torn down per thread: MinGW runs thread_local destructors after the
  // thread's storage is gone, so only a plain flag is kept.
  thread_local bool comStarted = false;
  if (!comStarted) {
    const HRESULT started = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // A thread already in a single-threaded apartment (a window thread that started COM
    // itself) keeps it: the factory works there too.
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) Fail(started, "CoInitializeEx");
    comStarted = true;
  }
  // Made once and kept for the process's life.
  static IWICImagingFactory* const factory = [] {
    IWICImagingFactory* made = nullptr;
    const HRESULT result =
        ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made));
    if (FAILED(result)) Fail(result, "CoCreateInstance(WICImagingFactory)");
    return made;
  }();
  return *factory;
}

}  // namespace pavorik
