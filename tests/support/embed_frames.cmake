# Writes OUTPUT, a source that holds every frame of FOLDER by name (FixtureFrame).
file(GLOB _frames ${FOLDER}/*.jpg)
set(_arrays "")
set(_entries "")
set(_index 0)
foreach(_frame IN LISTS _frames)
  get_filename_component(_name ${_frame} NAME)
  file(READ ${_frame} _hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_hex}")
  string(APPEND _arrays "const char kFrame${_index}[] = {${_bytes}};\n")
  string(APPEND _entries "      {\"${_name}\", std::string_view(kFrame${_index}, sizeof kFrame${_index})},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
file(WRITE ${OUTPUT} "// Made by embed_frames.cmake from ${FOLDER}.
#include <map>

#include \"fixture_frames.h\"

namespace pavorik::testing {
namespace {
${_arrays}}  // namespace

std::optional<std::string_view> FixtureFrame(const std::string& name) {
  static const std::map<std::string, std::string_view> frames{
${_entries}  };
  const auto found = frames.find(name);
  if (found == frames.end()) return std::nullopt;
  return found->second;
}

}  // namespace pavorik::testing
")
