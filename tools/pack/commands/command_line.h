// varnox-pack's command line: the subcommands, their options and help, the
// options every command takes (--quiet, --verbose, --warnings-as-errors),
// and the exit status of each kind of failure (base/exit_statuses.def).
#pragma once

#include <filesystem>
#include <map>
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

// Every option the command line takes, by command ("" for the options of
// every command), each by all its names ("-o", "--output"): what the
// shell completion and the man page are held to.
std::map<std::string, std::vector<std::string>> CommandLineOptions();

}  // namespace varnox::pack
