// varnox-pack's command line: the subcommands, their options and help, and
// the exit status (0 done, 1 failed, 2 a bad command line, with the usage).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace varnox::pack {

// |args| without the program's own name, in UTF-8.
int RunPacker(std::vector<std::string> args, std::ostream& out, std::ostream& err);

}  // namespace varnox::pack
