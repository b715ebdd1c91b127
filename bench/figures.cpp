/*
 * Reduces samples to single figures and formats them. Percentile picks by nearest rank from a
 * sorted copy and converts nanoseconds to milliseconds, Median averages the middle pair when the
 * count is even, and Number prints NaN as "-".
 */
#include "bench/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pavorik::bench {

double Percentile(std::vector<std::int64_t> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  // Nearest rank: with ten values, p 0.99 gives ceil(9.9) - 1 = index 9, and p 0.5 gives index 4.
  const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
  return static_cast<double>(values[std::min(at, values.size() - 1)]) / 1e6;
}

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Number(double value, int decimals) {
  if (std::isnan(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace pavorik::bench
