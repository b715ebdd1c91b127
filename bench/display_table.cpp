/*
 * Builds the display benchmark's table as rows of text cells, sizes each column to its widest
 * cell, then prints a title, a group line naming each rate and the frames sent per run, a header
 * row and one row per receiver. Each rate adds five cells to every row, so rate k's group starts
 * at column 1 + 5k. Number, Median and Ratio turn missing values into "-".
 */
#include "bench/display_table.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "bench/figures.h"

namespace pavorik::bench {
namespace {

// Gives "-" when either median is missing or the reference is not positive, so an unmeasured
// reference row never divides by zero; 3.0 over 1.5 gives "2.00".
std::string Ratio(double value, double reference) {
  if (std::isnan(value) || std::isnan(reference) || reference <= 0) return "-";
  return Number(value / reference, 2);
}

// Shows the lowest and highest round as "low-high" with two decimals: rounds {1.2, 0.9, 1.5} give
// "0.90-1.50".
std::string Spread(const std::vector<double>& values) {
  if (values.empty()) return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return Number(*low, 2) + "-" + Number(*high, 2);
}

}  // namespace

void PrintDisplayTable(const std::string& title, const std::vector<std::string>& rows, int bare, int gst,
                       const std::vector<int>& rates, const std::map<int, std::vector<RunSamples>>& samples) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> groups{""};
  std::vector<std::string> head{"receiver"};
  for (const int rate : rates) {
    // The last row at this rate that has any sent samples sets the label; with none, the label
    // reads "- sent a run".
    double sent = NAN;
    for (const RunSamples& c : samples.at(rate))
      if (!c.sent.empty()) sent = Median(c.sent);
    groups.push_back(std::to_string(rate) + "/s, " + Number(sent, 0) + " sent a run");
    for (const char* name : {"CPU ms/frame", "min-max", "painted", "/bare", "/gst"}) head.push_back(name);
  }
  lines.push_back(head);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> line{rows[r]};
    for (const int rate : rates) {
      const std::vector<RunSamples>& c = samples.at(rate);
      const double cpu = Median(c[r].cpu);
      line.push_back(Number(cpu, 2));
      line.push_back(Spread(c[r].cpu));
      line.push_back(Number(Median(c[r].painted), 0));
      // The ratio cells stay empty in the reference's own row and when no such row exists (-1).
      // The index check comes before the subscript, so -1 is never used as an index.
      line.push_back(
          static_cast<int>(r) == bare || bare < 0 ? "" : Ratio(cpu, Median(c[static_cast<std::size_t>(bare)].cpu)));
      line.push_back(static_cast<int>(r) == gst || gst < 0 ? ""
                                                           : Ratio(cpu, Median(c[static_cast<std::size_t>(gst)].cpu)));
    }
    lines.push_back(line);
  }
  std::vector<std::size_t> widths(head.size(), 0);
  for (const auto& line : lines)
    for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].size());
  const std::size_t per_rate = 5;
  std::cout << "\n== " << title << " ==\n";
  std::string group_line(widths[0], ' ');
  for (std::size_t g = 1; g < groups.size(); ++g) {
    std::size_t width = 0;
    // A group's width is the sum of its five columns' widths plus two spaces each. The label is
    // padded to fill that width, and a label longer than the group is left unpadded.
    for (std::size_t c = 1 + (g - 1) * per_rate; c < 1 + g * per_rate; ++c) width += widths[c] + 2;
    const std::string& text = groups[g];
    group_line += "  | " + text + std::string(width > text.size() + 2 ? width - text.size() - 2 : 0, ' ');
  }
  std::cout << group_line << "\n";
  for (const auto& line : lines) {
    std::cout << line[0] << std::string(widths[0] - line[0].size(), ' ');
    for (std::size_t c = 1; c < line.size(); ++c) {
      // A bar goes before every fifth cell, where each rate's group begins.
      if ((c - 1) % per_rate == 0) std::cout << "  |";
      std::cout << std::string(widths[c] + 2 - line[c].size(), ' ') << line[c];
    }
    std::cout << "\n";
  }
  std::cout.flush();
}

}  // namespace pavorik::bench
