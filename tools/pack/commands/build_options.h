// build's command line: its options, and the settings they make, applied
// over a project file when one is given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/pack/commands/operations.h"

namespace CLI {
class App;
}

namespace varnox::pack {

// The build subcommand's options as given; applied over a project file.
struct BuildFlags {
  std::string arch = "x86";
  std::string config, stub, output, payload, program, info, productName, programType, diskMb, adminRequired, helpUrl;
  std::string rawManifest, banner, splash, icon, compress, blockSize;
  std::string banner2x, splash2x;
  std::vector<std::string> dotnet, dotnetLinks, sets, rawResources, namedResources;
  std::vector<std::string> languages;
  std::string defaultLanguage;
  bool stripSignature = false;
  bool fillMissingTexts = false;
};

// Adds build's options to |build|; the parser stores what is given in |flags|.
void AddBuildOptions(CLI::App& build, BuildFlags& flags);

// The build's settings: the project file's, with the options given on the
// command line over them. Throws UsageError for a bad option or a missing
// one, PackError for a project file that cannot be used.
BuildOptions MakeBuildOptions(const CLI::App& build, const BuildFlags& flags, const std::filesystem::path& toolFolder);

}  // namespace varnox::pack
