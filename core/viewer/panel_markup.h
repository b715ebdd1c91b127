#pragma once
// The small markup of the status bar's HTML panel: <FONT size face color>, <B>, <blink>
// and their end tags (any case), the entities &amp; &lt; &gt; &quot; &nbsp;, and "&&"
// for a single ampersand. Anything else that looks like a tag is dropped; text is kept.
#include <optional>
#include <string>
#include <vector>

namespace pavorik {

struct MarkupRun {
  std::string text;               // UTF-8
  std::optional<int> pointSize;   // from <FONT size>
  std::string face;               // from <FONT face>; empty: the bar's font
  std::optional<unsigned> color;  // 0xRRGGBB from <FONT color="#rrggbb">
  bool bold = false;
  bool blink = false;
  bool operator==(const MarkupRun&) const = default;
};

// Splits the markup into runs of equal style, in order; empty runs are left out.
std::vector<MarkupRun> ParsePanelMarkup(const std::string& markup);

// The text without its markup.
std::string PanelMarkupText(const std::string& markup);

}  // namespace pavorik
