#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/inspect/inspect_report.h"
#include "tools/pack/resources/packed_installer.h"

namespace varnox::pack {

void Inspect(const std::filesystem::path& executable, bool json, std::ostream& out,
             const std::optional<std::filesystem::path>& stub) {
  const PackedInstaller installer(executable);
  std::optional<TypeMap> stubResources;
  if (stub) stubResources = ReadResourceTree(PeImage(*stub));
  const InspectReport report = InspectInstaller(installer, executable, stubResources ? &*stubResources : nullptr);
  if (json) {
    PrintInspectJson(report, out);
  } else {
    PrintInspectText(report, out);
  }
}

CommandRunner SetUpInspectCommand(CLI::App& command) {
  struct Flags {
    std::string installer, stub;
    bool json = false;
  };
  auto flags = std::make_shared<Flags>();
  command.add_option("installer", flags->installer, "the installer")->type_name("FILE")->required();
  command.add_flag("--json", flags->json, "as a project file (build --config reads it) with what was found besides");
  command.add_option("--stub", flags->stub,
                     "the stub it was built from: each picture is held to the stub's bytes, not taken at the "
                     "installer's word")
      ->type_name("FILE");
  return [flags](const CommandContext& context) {
    Inspect(PathFromUtf8(flags->installer), flags->json, context.out,
            flags->stub.empty() ? std::nullopt : std::optional(PathFromUtf8(flags->stub)));
    return 0;
  };
}

}  // namespace varnox::pack
