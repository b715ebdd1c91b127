// Code page 1250 through the system's own tables. The results match the iconv ones
// byte for byte: the five bytes that 1250 leaves unassigned, which Windows passes
// through as C1 control characters, become '?' both ways, and no character is
// replaced by a look-alike ("best fit").
#include <windows.h>

#include <climits>

#include "platform/wide_text.h"
#include "udp/codepage.h"
#include "udp/utf8_sequence.h"

namespace pavorik {
namespace {

constexpr UINT kCodePage = 1250;
constexpr wchar_t kNoCode = 0xFFFD;

bool IsC1Control(char32_t c) { return c >= 0x80 && c <= 0x9F; }

// The character of one well-formed UTF-8 sequence, or kNoCode when the sequence is
// malformed, overlong, a surrogate, beyond Unicode, or outside the 16-bit plane (which
// holds every character of 1250).
wchar_t DecodeSequence(const unsigned char* s, std::size_t length) {
  if (length == 1) return s[0] < 0x80 ? s[0] : kNoCode;
  char32_t c = s[0] & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (s[i] & 0x3F);
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0xFFFF) return kNoCode;
  return static_cast<wchar_t>(c);
}

}  // namespace

std::string ConvertWin1250toUTF8(std::string_view value) {
  if (value.empty() || value.size() > INT_MAX) return {};
  const int size = static_cast<int>(value.size());
  // A single-byte code page: one UTF-16 unit for every byte.
  std::wstring wide(value.size(), L'\0');
  ::MultiByteToWideChar(kCodePage, 0, value.data(), size, wide.data(), size);
  for (wchar_t& c : wide) {
    if (IsC1Control(c)) c = L'?';
  }
  return Utf8FromWide(wide);
}

std::string ConvertUTF8toWin1250(std::string_view value) {
  if (value.empty() || value.size() > INT_MAX) return {};
  std::wstring wide;
  wide.reserve(value.size());
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t length = Utf8SequenceLength(value.data() + at, value.size() - at);
    const wchar_t c = DecodeSequence(reinterpret_cast<const unsigned char*>(value.data()) + at, length);
    wide += IsC1Control(c) ? kNoCode : c;
    at += length;
  }
  const int size = static_cast<int>(wide.size());
  std::string bytes(wide.size(), '\0');
  ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(), size, "?", nullptr);
  return bytes;
}

}  // namespace pavorik
