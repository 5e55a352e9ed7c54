#include <memory>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/inspect/inspect_report.h"
#include "tools/pack/resources/packed_installer.h"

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
