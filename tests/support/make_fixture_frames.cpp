// Writes the test frames that the Windows tests cannot make themselves into a folder:
// run by hand on Linux after a test asks for a new one, then commit frames/.
//   make_fixture_frames tests/support/frames
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "test_frames.h"

using namespace pavorik::testing;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_fixture_frames FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::vector<std::pair<std::string, std::function<std::string()>>> frames{
      {"progressive_1600x1200_0.jpg", [] { return ProgressiveJpeg(1600, 1200, 0); }},
      {"progressive_320x240_60.jpg", [] { return ProgressiveJpeg(320, 240, 60); }},
      {"striped_progressive_1024x1024.jpg", [] { return StripedProgressiveJpeg(1024, 1024); }},
      {"striped_progressive_640x480.jpg", [] { return StripedProgressiveJpeg(640, 480); }},
      {"striped_progressive_160x120.jpg", [] { return StripedProgressiveJpeg(160, 120); }},
      {"grey_progressive_64x48.jpg", [] { return GreyProgressiveJpeg(64, 48); }},
      {"grey_progressive_480x320.jpg", [] { return GreyProgressiveJpeg(480, 320); }},
      {"ycck_64x48.jpg", [] { return CmykJpeg(64, 48, true); }},
      {"ycck_320x240.jpg", [] { return CmykJpeg(320, 240, true); }},
  };
  for (const auto& [name, make] : frames) {
    const std::string bytes = make();
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout << name << ": " << bytes.size() << " bytes\n";
  }
  return 0;
}
