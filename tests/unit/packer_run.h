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

inline PackerRun RunPackerCommand(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = pack::RunPacker(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace varnox::testing
