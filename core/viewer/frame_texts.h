#pragma once
// Texts and tables of the frame display: the frame size text, the snapshot's file
// name, the resolution item of a frame width and the JPEG quality bounds.
#include <ctime>
#include <optional>
#include <string>

namespace pavorik {

// "Frame: " + bytes / 1024 with exactly three decimals + " KB"; no digit before the
// separator below 1 (".500"), no thousands separator.
std::string FrameSizeText(std::size_t bytes, char decimalSeparator);

// The decimal separator of the program's locale.
char LocaleDecimalSeparator();

// Local date and time as "YYYYMMDD_hhmmss" + "_ESP32_CAM_snapshot.png".
std::string SnapshotFileName(const std::tm& localTime);

// The local date and time now.
std::tm LocalTimeNow();

// The line's time text in the locale's time format.
std::string LocaleTimeText(const std::tm& localTime);

// cbResolution item for a frame width, if the width is one of the five sizes.
std::optional<int> ResolutionItemForWidth(int width);

// Lower bound of the JPEG quality range for a cbResolution item: when JPG Quality is
// chosen, or when the frame size changes while it is chosen (1280x720 differs).
enum class QualityBoundEvent { QualityChosen, FrameSizeChanged };
std::optional<int> JpegQualityLowerBound(int resolutionItem, QualityBoundEvent event);

}  // namespace pavorik
