// varnox-pack's command line: the subcommands, their options and help, and
// the exit status (0 done, 1 failed, 2 a bad command line, with the usage).
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace varnox::pack {

// Where an installed varnox-pack keeps the stubs, relative to the folder of
// the tool itself: <prefix>/bin/varnox-pack, <prefix>/share/varnox-pack/stubs/
// x86/VarnoxInstaller.exe (i686) and x64/VarnoxInstaller.exe (x86_64).
std::filesystem::path InstalledStub(const std::filesystem::path& toolFolder, const std::string& arch);

// |args| without the program's own name, in UTF-8. |toolFolder| is the
// folder of the running tool, where build finds the installed stubs when no
// --stub is given (empty: unknown).
int RunPacker(std::vector<std::string> args, std::ostream& out, std::ostream& err,
              const std::filesystem::path& toolFolder = {});

}  // namespace varnox::pack
