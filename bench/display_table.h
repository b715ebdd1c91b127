#pragma once
// The display benchmark's table: a row per receiver, a column group per rate with the
// median CPU per frame sent, its spread over the rounds, the pictures painted and the
// CPU ratios to the bare and the GStreamer receivers.
#include <map>
#include <string>
#include <vector>

namespace pavorik::bench {

// What the rounds of one receiver at one rate measured, a value per round.
struct RunSamples {
  std::vector<double> cpu, painted, sent;
};

// bare and gst: the rows the ratios refer to, -1 when there is none. samples: by rate,
// then by row.
void PrintDisplayTable(const std::string& title, const std::vector<std::string>& rows, int bare, int gst,
                       const std::vector<int>& rates, const std::map<int, std::vector<RunSamples>>& samples);

}  // namespace pavorik::bench
