// An input given as a file, with how it was given, for the messages about
// it: a flag ("--banner") or a project file's key ("project.json:
// pictures.banner").
#pragma once

#include <filesystem>
#include <string>

namespace varnox::pack {

struct GivenFile {
  std::filesystem::path path;
  std::string givenAs;
};

}  // namespace varnox::pack
