// varnox-pack's command line: the subcommands, their options and help, and
// the exit status (0 done, 1 failed, 2 a bad command line, with the usage).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace varnox::pack {

// |args| without the program's own name, in UTF-8. |toolFolder| is the
// folder of the running tool, where build finds the installed stubs when no
// --stub is given (empty: unknown). |progress| is where build and extract
// draw their progress: |err| when it is a terminal, null when it is not.
int RunPacker(std::vector<std::string> args, std::ostream& out, std::ostream& err,
              const std::filesystem::path& toolFolder = {}, std::ostream* progress = nullptr);

}  // namespace varnox::pack
