#include <memory>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/pack/commands.h"
#include "tools/pack/inspect_report.h"
#include "tools/pack/packed_installer.h"
#include "tools/pack/subcommand.h"
#include "tools/pack/text.h"

namespace varnox::pack {

void Inspect(const std::filesystem::path& executable, bool json, std::ostream& out) {
  const PackedInstaller installer(executable);
  const InspectReport report = InspectInstaller(installer, executable);
  if (json) {
    PrintInspectJson(report, out);
  } else {
    PrintInspectText(report, out);
  }
}

CommandRunner SetUpInspectCommand(CLI::App& command) {
  struct Flags {
    std::string installer;
    bool json = false;
  };
  auto flags = std::make_shared<Flags>();
  command.add_option("installer", flags->installer, "the installer")->required();
  command.add_flag("--json", flags->json, "as a project file (build --config reads it) with what was found besides");
  return [flags](const CommandContext& context) {
    Inspect(PathFromUtf8(flags->installer), flags->json, context.out);
    return 0;
  };
}

}  // namespace varnox::pack
