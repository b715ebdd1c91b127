#pragma once
// Summaries of measured samples and how the tables print them.
#include <cstdint>
#include <string>
#include <vector>

namespace pavorik::bench {

// NaN when there are no values.
double Median(std::vector<double> values);
// The p-th (0..1) of nanosecond values, in milliseconds; NaN when there are none.
double Percentile(std::vector<std::int64_t> values, double p);
// "-" for NaN.
std::string Number(double value, int decimals);

}  // namespace pavorik::bench
