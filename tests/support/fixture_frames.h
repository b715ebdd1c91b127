#pragma once
// Windows: the frames of frames/, compiled in by name.
#include <optional>
#include <string>
#include <string_view>

namespace pavorik::testing {

std::optional<std::string_view> FixtureFrame(const std::string& name);

}  // namespace pavorik::testing
