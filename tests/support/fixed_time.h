#pragma once
// The one local date and time the tests pretend it is.
#include <ctime>

namespace pavorik::testing {

// 2025-03-14 09:30:05, local time.
inline std::tm MarchFourteenth() {
  std::tm t{};
  t.tm_year = 2025 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 14;
  t.tm_hour = 9;
  t.tm_min = 30;
  t.tm_sec = 5;
  return t;
}

}  // namespace pavorik::testing
