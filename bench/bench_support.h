#pragma once
// What the benchmarks share: the simulator's frames, a view that only keeps the
// picture, and an application that never shows anything.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "udp/adapter_source.h"
#include "viewer/null_view.h"

namespace pavorik::bench {

// count frames of the simulator's moving scene at the given resolution index
// (1 = 640x480, 4 = 1280x720) and its default quality, each a different picture.
std::vector<std::string> MakeFrames(int resolution, int count);
// Every *.jpg / *.jpeg file of dir as it is, in name order; empty when none.
std::vector<std::string> ReadFrameFolder(const std::string& dir, std::string& error);
// One loopback adapter "lo" with the address, mask 255.0.0.0: the program's sweep
// covers 127.0.0.2 to .254 and nothing leaves the machine.
std::shared_ptr<AdapterSource> LoopbackAdapters(const std::string& address);

// The view operations with no toolkit behind them: the picture is kept by reference,
// sizes and texts by value, everything else is dropped. Cheap, so what is measured is
// the logic and the decode.
class MinimalView : public NullView {
 public:
  void SetVisible(Control c, bool value) override { visible_[Index(c)] = value; }
  bool Visible(Control c) const override { return visible_[Index(c)]; }
  void SetWidth(Control c, int value) override { width_[Index(c)] = value; }
  void SetHeight(Control c, int value) override { height_[Index(c)] = value; }
  int Width(Control c) const override { return width_[Index(c)]; }
  int Height(Control c) const override { return height_[Index(c)]; }
  int ItemIndex(Control c) const override { return item_[Index(c)]; }
  void SetItemIndex(Control c, int index) override { item_[Index(c)] = index; }
  int Tag(Control c) const override { return tag_[Index(c)]; }
  void SetTag(Control c, int value) override { tag_[Index(c)] = value; }
  void SetPicture(const Picture& picture) override {
    shown = &picture;
    ++pictures;
    SetWidth(Control::imgCam, picture.width);
    SetHeight(Control::imgCam, picture.height);
  }
  void ClearPicture() override { shown = nullptr; }
  void SetPanelText(int index, const std::string& text) override {
    if (index >= 0 && index < 4) panels[static_cast<std::size_t>(index)] = text;
  }
  void ListClear() override { rows.clear(); }
  void ListInsert(int row, const std::string& address, int) override { rows.insert(rows.begin() + row, address); }

  const Picture* shown = nullptr;
  std::uint64_t pictures = 0;
  std::array<std::string, 4> panels;
  std::vector<std::string> rows;

 private:
  static constexpr std::size_t kControls = static_cast<std::size_t>(Control::Memo1) + 1;
  static std::size_t Index(Control c) { return static_cast<std::size_t>(c); }
  std::array<bool, kControls> visible_{};
  std::array<int, kControls> width_{};
  std::array<int, kControls> height_{};
  std::array<int, kControls> item_{};
  std::array<int, kControls> tag_{};
};

class QuietApplication : public Application {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  void HandleException(const std::exception& error) override { messages.push_back(error.what()); }
  std::string ExeName() const override { return "/tmp/frame_path_bench"; }
  bool Terminated() const override { return false; }
  std::vector<std::string> messages;
};

}  // namespace pavorik::bench
