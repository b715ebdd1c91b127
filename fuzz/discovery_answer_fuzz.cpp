// Fuzzes the discovery answer: ReadDiscoveryAnswer on any text, and the discovery
// endpoint's packet event of the window's logic with a run of datagrams, refreshes and
// double clicks in between. The camera list must only ever hold addresses read from
// answers, each once, in ascending order.
//
// Input: operations until the bytes run out. Each starts with one byte: op % 8 == 0 a
// refresh (the list is cleared and a sweep queued, the slowest step), 1 a double click
// on row (next byte), 2 a frame from a listed row (next byte), anything else a
// datagram (a short piece) into the discovery port.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "fake_application.h"
#include "fake_endpoint.h"
#include "fake_view.h"
#include "fuzz_util.h"
#include "manual_dispatcher.h"
#include "storage/mxstorage.h"
#include "viewer/camera_list.h"
#include "viewer/camera_protocol.h"
#include "viewer/form1.h"

namespace {

using namespace pavorik;
using namespace pavorik::testing;
using pavorik::fuzz::Check;

bool Control32(char c) { return static_cast<unsigned char>(c) <= 32; }

// What an answer promises about the address it gives.
void CheckAnswer(std::string_view text) {
  const std::optional<std::string> address = ReadDiscoveryAnswer(text);
  std::size_t begin = 0, end = text.size();
  while (begin < end && Control32(text[begin])) ++begin;
  while (end > begin && Control32(text[end - 1])) --end;
  const std::string_view trimmed = text.substr(begin, end - begin);
  Check(address.has_value() == (trimmed.substr(0, 9) == "esp32_IP:"));
  if (!address) return;
  if (!address->empty()) Check(!Control32(address->front()) && !Control32(address->back()));
  // The address is a part of the answer after its first colon.
  Check(trimmed.substr(9).find(*address) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckAnswer(std::string_view(reinterpret_cast<const char*>(data), size));

  fuzz::Input in(data, size);
  auto clock = std::make_shared<ManualClock>();
  auto dispatcher = std::make_shared<ManualDispatcher>(clock);
  auto application = std::make_shared<FakeApplication>();
  FakeView view;
  FakeEndpoint video, discovery;
  TmxStorage storage;
  ViewerHost host;
  host.dispatcher = dispatcher;
  host.application = application;
  host.clock = clock;
  host.localTime = [] { return std::tm{}; };
  TForm1 form(host, view, video, discovery, storage);

  std::set<std::string> answered;  // every address an answer gave since the last refresh, as shown
  for (int op = 0; op < 32 && !in.Empty(); ++op) {
    const std::uint8_t kind = in.Byte();
    if (kind % 8 == 0) {
      form.Button3Click();
      answered.clear();
      Check(view.ListCount() == 0);
    } else if (kind % 8 == 1) {
      if (view.ListCount() == 0) continue;
      const int row = in.Byte() % view.ListCount();
      view.SelectRow(view.ListAddress(row));
      const std::string chosen = view.ListAddress(row);
      const std::size_t before = video.clientSends.size();
      form.LV1DblClick();
      // One detach request for every row, then the attach to the chosen camera.
      Check(video.clientSends.size() == before + static_cast<std::size_t>(view.ListCount()) + 1);
      Check(video.clientSends.back().ip == chosen && form.CamIP == chosen);
    } else if (kind % 8 == 2) {
      if (view.ListCount() == 0) continue;
      const int row = in.Byte() % view.ListCount();
      video.RaisePacket(in.ShortPiece(), view.ListAddress(row));
    } else {
      const std::string datagram = in.ShortPiece() + "\r";  // the discovery endpoint's line end
      CheckAnswer(datagram);
      if (auto address = ReadDiscoveryAnswer(datagram)) answered.insert(ShownText(*address));
      discovery.RaisePacket(datagram, "127.0.0.1");
    }
    // Rows only from answers, each once, in ascending order.
    std::set<std::string> rows;
    for (int r = 0; r < view.ListCount(); ++r) {
      const std::string address = view.ListAddress(r);
      Check(answered.count(address) == 1);
      Check(rows.insert(address).second);
      if (r > 0) Check(TForm1::CompareCamItems(view.ListAddress(r - 1), address) <= 0);
    }
    Check(rows.size() == answered.size());
  }
  Check(application->messages.empty() && application->exceptions.empty());
  return 0;
}
