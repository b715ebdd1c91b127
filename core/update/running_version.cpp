/*
 * The running program's version is the compiled-in one from BuiltVersion.
 */
#include "update/version.h"

namespace pavorik {

FileVersion RunningVersion() { return BuiltVersion(); }

}  // namespace pavorik
