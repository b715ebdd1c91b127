/*
 * Keeps camera rows sorted by a cached, truncated collation key, and cleans raw answer bytes for
 * display. ShownText walks the bytes with ValidSequenceLength. InsertPosition and CompareCamTexts
 * both order by the key first and the raw bytes second. Insert keeps rows_ and the listed_ set in
 * step, so Contains needs no scan.
 */
#include "viewer/camera_list.h"

#include <algorithm>
#include <cctype>
#include <locale>

namespace pavorik {
namespace {

// Length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t ValidSequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  // C0 and C1 are not accepted as leads, because they only start overlong two-byte forms; bytes
  // 0x80 to 0xBF and bytes above 0xF4 fall to the last branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Example: E0 80 80 fails here, because after E0 the second byte must be at least A0.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Collation keys run to several times their text's length: an answer of many kilobytes
// is sorted by its start, far beyond any camera's address.
constexpr std::size_t kSortedBytes = 256;

std::string CamSortKey(const std::string& address) {
  // Cut before lowering, so at most 256 bytes reach the collation.
  std::string lower = address.substr(0, kSortedBytes);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Uses the global locale in force at each call.
  return std::use_facet<std::collate<char>>(std::locale()).transform(lower.data(), lower.data() + lower.size());
}

}  // namespace

std::string ShownText(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = ValidSequenceLength(bytes);
    // An invalid or cut-off sequence costs one replacement per byte, so a lone "\xC3" at the end
    // gives one U+FFFD; tab and DEL are replaced too.
    if (length == 0 || static_cast<unsigned char>(bytes[0]) < 0x20 || bytes[0] == 0x7F) {
      shown += kReplacement;
      bytes.remove_prefix(1);
    } else {
      shown.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return shown;
}

int CompareCamTexts(const std::string& address1, const std::string& address2) {
  const int byKey = CamSortKey(address1).compare(CamSortKey(address2));
  // "Cam" and "cam" share a key after lowering, so their bytes decide and "Cam" comes first.
  return byKey != 0 ? byKey : address1.compare(address2);
}

int CameraList::InsertPosition(const std::string& address) const {
  const Row row{address, CamSortKey(address)};
  // The same order as CompareCamTexts, worked from the stored keys; upper_bound needs rows_ to be
  // in this order already.
  const auto at = std::upper_bound(rows_.begin(), rows_.end(), row, [](const Row& a, const Row& b) {
    const int byKey = a.key.compare(b.key);
    return byKey != 0 ? byKey < 0 : a.address < b.address;
  });
  return static_cast<int>(at - rows_.begin());
}

void CameraList::Insert(int row, const std::string& address) {
  // The row is taken as given, and the key is worked out once, here.
  rows_.insert(rows_.begin() + row, Row{address, CamSortKey(address)});
  listed_.insert(address);
}

void CameraList::Clear() {
  rows_.clear();
  listed_.clear();
}

}  // namespace pavorik
