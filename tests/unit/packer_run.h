// varnox-pack run in the test's own process, with what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/pack/commands/command_line.h"

namespace varnox::testing {

struct PackerRun {
  int status;
  std::string out;
  std::string err;
};

// What every build must name, for a test that is not about them.
inline constexpr const char* kProductName = "Quelby Test";
inline constexpr const char* kHelpUrl = "https://help.test/Installer/Help";

// |build|'s arguments with the product's name and help page added.
inline std::vector<std::string> NamedBuild(std::vector<std::string> build) {
  build.insert(build.end(), {"--product-name", kProductName, "--help-url", kHelpUrl});
  return build;
}

inline PackerRun RunPackerCommand(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = pack::RunPacker(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace varnox::testing
