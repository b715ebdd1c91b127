#pragma once
// The user's locale (LANG, LC_ALL, LC_*) for the whole program, taken once at start.
#include <string>

namespace pavorik {

// Makes the user's locale the global C++ locale, so that the frame size and ratio texts
// take its decimal separator, the error log its time format and the camera list its
// collation. The C library's number conversions stay in the "C" form that files,
// camera commands and libraries read back. When the environment names a locale this
// computer lacks, the program keeps "C" and the reason is returned; empty otherwise.
std::string TakeUserLocale();

}  // namespace pavorik
