#pragma once
// The Windows Imaging Component. Its factory is free-threaded: one serves the whole
// process. COM is started on each thread that asks (the window's thread, the receive
// threads that decode ahead, the camera simulator's senders) and stays started until
// the thread ends, when Windows lets go of it.
#include <wincodec.h>

namespace pavorik {

// The process's imaging factory, with COM started on the calling thread. Throws
// std::system_error when COM or the component cannot be started.
IWICImagingFactory& WicFactory();

}  // namespace pavorik
