// build's command line: its options, and the settings they make, applied
// over a project file when one is given.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/pack/commands/operations.h"

namespace CLI {
class App;
}

namespace varnox::pack {

// The build subcommand's options as given; applied over a project file.
struct BuildFlags {
  std::string arch;
  std::string config, stub, output, payload, program, info, dotnetRedist, dotnetRedistRelease;
  std::string rawManifest, compress, blockSize;
  // The string-table settings' values and the pictures' files, by flag.
  std::map<std::string, std::string> settings;
  std::map<std::string, std::vector<std::string>> settingFamilies;
  std::map<std::string, std::string> pictures;
  std::vector<std::string> sets, rawResources, namedResources;
  std::vector<std::string> languages;
  std::string defaultLanguage;
  bool stripSignature = false;
  bool fillMissingTexts = false;
};

// Adds build's options to |build|; the parser stores what is given in |flags|.
void AddBuildOptions(CLI::App& build, BuildFlags& flags);

// The build's settings: the project file's, with the options given on the
// command line over them; where each came from goes to |console| as details
// when there is one. Throws UsageError for a bad option or a missing one,
// PackError for a project file that cannot be used.
BuildOptions MakeBuildOptions(const CLI::App& build, const BuildFlags& flags, const std::filesystem::path& toolFolder,
                              Console* console = nullptr);

}  // namespace varnox::pack
