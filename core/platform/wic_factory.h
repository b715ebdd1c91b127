#pragma once
// The Windows Imaging Component for the calling thread. COM is started once on each
// thread that asks (the window's thread, the receive threads that decode ahead, the
// camera simulator's senders) and ended when the thread ends.
#include <wincodec.h>

namespace pavorik {

// The calling thread's imaging factory. Throws std::system_error when COM or the
// component cannot be started.
IWICImagingFactory& ThisThreadsWicFactory();

}  // namespace pavorik
