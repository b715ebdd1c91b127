#include "app/user_locale.h"

#include <clocale>
#include <locale>
#include <stdexcept>

namespace pavorik {

std::string TakeUserLocale() {
  try {
    std::locale::global(std::locale(""));
  } catch (const std::runtime_error& error) {
    return std::string("the locale set in the environment is not available here (") + error.what() +
           "); texts use the C locale";
  }
  // Setting the global locale also set the C library's; its strtod and printf are
  // what libraries use for numbers in files and on the wire.
  std::setlocale(LC_NUMERIC, "C");
  return std::string();
}

}  // namespace pavorik
