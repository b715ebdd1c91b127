/*
 * Turns panel markup into runs of text with one style each: a single pass keeps a stack of font
 * styles and counters of open b and blink tags, collects text in a pending buffer and flushes it
 * as a run at each tag, merging it into the previous run when the style is unchanged. Entities and
 * "&&" become their characters; PanelMarkupText keeps only the text.
 */
#include "viewer/panel_markup.h"

#include <algorithm>
#include <cctype>

namespace pavorik {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Fields stay unset through nested font tags unless one sets them, since each tag starts from a
// copy of the enclosing style.
struct Style {
  std::optional<int> pointSize;
  std::string face;
  std::optional<unsigned> color;
};

// name="value", name='value' or name=value, in any case.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> result;
  std::size_t i = 0;
  // Each pass consumes at least one character, a name or an '=', so the loop ends. E.g. ` size=12
  // color="#FF0000"` gives (size, 12) and (color, #FF0000); a name without '=' gets an empty
  // value, an unclosed quote takes the rest, and "=5" with no name is dropped.
  while (i < body.size()) {
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    std::size_t start = i;
    while (i < body.size() && body[i] != '=' && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    std::string name = Lower(body.substr(start, i - start));
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    std::string value;
    if (i < body.size() && body[i] == '=') {
      ++i;
      while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        const char quote = body[i++];
        start = i;
        while (i < body.size() && body[i] != quote) ++i;
        value = body.substr(start, i - start);
        if (i < body.size()) ++i;
      } else {
        start = i;
        while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        value = body.substr(start, i - start);
      }
    }
    if (!name.empty()) result.emplace_back(name, value);
  }
  return result;
}

std::optional<unsigned> ParseColor(const std::string& text) {
  std::string hex = text;
  // Six hex digits, '#' optional, read as one number: "#00FF80" gives 0x00FF80; any other length
  // fails.
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
    return std::nullopt;
  return static_cast<unsigned>(std::stoul(hex, nullptr, 16));
}

std::optional<int> ParseSize(const std::string& text) {
  // At most three digits keep std::stoi from overflowing or throwing; "0" and "000" fail the
  // positive check.
  if (text.empty() || text.size() > 3 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  const int size = std::stoi(text);
  if (size <= 0) return std::nullopt;
  return size;
}

}  // namespace

std::vector<MarkupRun> ParsePanelMarkup(const std::string& markup) {
  std::vector<MarkupRun> runs;
  // The default style at the bottom is never popped, so fonts.back() always exists.
  std::vector<Style> fonts{Style{}};
  int bold = 0, blink = 0;
  std::string pending;

  auto flush = [&] {
    if (pending.empty()) return;
    MarkupRun run;
    run.text = std::move(pending);
    run.pointSize = fonts.back().pointSize;
    run.face = fonts.back().face;
    run.color = fonts.back().color;
    run.bold = bold > 0;
    run.blink = blink > 0;
    pending.clear();
    // E.g. "a<b></b>b" gives one run "ab": the empty bold span flushes nothing and the two texts
    // share a style.
    if (!runs.empty()) {
      MarkupRun& last = runs.back();
      if (last.pointSize == run.pointSize && last.face == run.face && last.color == run.color &&
          last.bold == run.bold && last.blink == run.blink) {
        last.text += run.text;
        return;
      }
    }
    runs.push_back(std::move(run));
  };

  std::size_t i = 0;
  while (i < markup.size()) {
    const char c = markup[i];
    if (c == '<') {
      const std::size_t end = markup.find('>', i);
      if (end == std::string::npos) {  // a lone '<' is text
        pending += markup.substr(i);
        break;
      }
      std::string tag = markup.substr(i + 1, end - i - 1);
      i = end + 1;
      const bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.erase(0, 1);
      std::size_t nameEnd = 0;
      while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd])) && tag[nameEnd] != '/')
        ++nameEnd;
      const std::string name = Lower(tag.substr(0, nameEnd));
      // Every tag ends the pending run, even an unknown one, whose characters are dropped.
      flush();
      if (name == "b") {
        // Counters let bold nest; a surplus closing tag stops at 0 instead of cancelling a later
        // opening one.
        bold = closing ? std::max(0, bold - 1) : bold + 1;
      } else if (name == "blink") {
        blink = closing ? std::max(0, blink - 1) : blink + 1;
      } else if (name == "font") {
        if (closing) {
          if (fonts.size() > 1) fonts.pop_back();
        } else {
          Style style = fonts.back();
          for (const auto& [key, value] : Attributes(tag.substr(nameEnd))) {
            if (key == "size") {
              if (auto size = ParseSize(value)) style.pointSize = size;
            } else if (key == "face") {
              style.face = value;
            } else if (key == "color") {
              if (auto color = ParseColor(value)) style.color = color;
            }
          }
          fonts.push_back(std::move(style));
        }
      }
      continue;
    }
    if (c == '&') {
      if (markup.compare(i, 2, "&&") == 0) {
        pending += '&';
        i += 2;
        continue;
      }
      static const std::pair<const char*, const char*> kEntities[] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}};
      bool matched = false;
      for (const auto& [entity, text] : kEntities) {
        const std::string e = entity;
        // Lowering the input makes "&AMP;" match as well; an '&' matching no entity falls through
        // as a plain character.
        if (Lower(markup.substr(i, e.size())) == e) {
          pending += text;
          i += e.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    pending += c;
    ++i;
  }
  flush();
  return runs;
}

std::string PanelMarkupText(const std::string& markup) {
  std::string text;
  for (const MarkupRun& run : ParsePanelMarkup(markup)) text += run.text;
  return text;
}

}  // namespace pavorik
