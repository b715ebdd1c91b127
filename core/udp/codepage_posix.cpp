#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "udp/codepage.h"
#include "udp/utf8_sequence.h"

namespace pavorik {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from)
      : handle_(::iconv_open(to, from)), from_utf8_(std::string_view(from) == "UTF-8") {
    if (handle_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  ~Converter() { ::iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(std::string_view input) {
    std::string output;
    output.resize(input.size() * 4 + 8);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      if (::iconv(handle_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
      if (errno == EILSEQ || errno == EINVAL) {
        // Unmappable or malformed: one '?' for the character, then go on after it.
        const std::size_t skip = from_utf8_ ? Utf8SequenceLength(in, inLeft) : 1;
        *out++ = '?';
        --outLeft;
        in += skip;
        inLeft -= skip;
      } else {
        break;  // E2BIG cannot happen: four output bytes per input byte always suffice
      }
    }
    output.resize(output.size() - outLeft);
    return output;
  }

 private:
  iconv_t handle_;
  bool from_utf8_;
};

}  // namespace

// One converter per thread and direction: iconv handles carry state and are not safe to
// share between threads.
std::string ConvertWin1250toUTF8(std::string_view value) {
  thread_local Converter converter("UTF-8", "CP1250");
  return converter.Convert(value);
}

std::string ConvertUTF8toWin1250(std::string_view value) {
  thread_local Converter converter("CP1250", "UTF-8");
  return converter.Convert(value);
}

}  // namespace pavorik
