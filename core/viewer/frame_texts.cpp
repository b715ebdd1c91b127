/*
 * Formats the frame display's texts from plain values and maps frame widths to resolution items
 * and items to quality bounds; none of these functions keeps state.
 */
#include "viewer/frame_texts.h"

#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

namespace pavorik {

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // The reentrant forms fill the caller's struct, not a shared static one; the two platforms take
  // their arguments in opposite order.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

std::string FrameSizeText(std::size_t bytes, char decimalSeparator) {
  // Thousandths of a kilobyte, halves rounded up.
  const unsigned long long thousandths = (static_cast<unsigned long long>(bytes) * 1000 + 512) / 1024;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, "%03llu", thousandths % 1000);
  std::string text = "Frame: ";
  // E.g. 1536 bytes: (1536000 + 512) / 1024 = 1500, giving "1", the separator and "500"; 512 bytes
  // give 500 and no integer part, ".500".
  if (thousandths >= 1000) text += std::to_string(thousandths / 1000);
  text += decimalSeparator;
  text += fraction;
  text += " KB";
  return text;
}

// Reads the global locale, so it follows std::locale::global; under the default "C" locale this is
// '.'.
char LocaleDecimalSeparator() { return std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(); }

std::string SnapshotFileName(const std::tm& localTime) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &localTime);
  return std::string(stamp) + "_ESP32_CAM_snapshot.png";
}

std::string LocaleTimeText(const std::tm& localTime) {
  std::ostringstream text;
  text.imbue(std::locale());
  text << std::put_time(&localTime, "%X");
  return text.str();
}

std::optional<int> ResolutionItemForWidth(int width) {
  switch (width) {
    case 480: return 0;
    case 640: return 1;
    case 800: return 2;
    case 1024: return 3;
    case 1280: return 4;
    default: return std::nullopt;
  }
}

std::optional<int> JpegQualityLowerBound(int resolutionItem, QualityBoundEvent event) {
  switch (resolutionItem) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 5;
    case 3: return 9;
    // Only item 4 depends on the event: 1 when the quality is chosen, 9 when the frame size
    // changes.
    case 4: return event == QualityBoundEvent::QualityChosen ? 1 : 9;
    default: return std::nullopt;
  }
}

}  // namespace pavorik
