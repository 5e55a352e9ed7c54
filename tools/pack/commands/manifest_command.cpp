#include <memory>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/pack/base/output_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/inspect/deployment_manifest.h"

namespace varnox::pack {

CommandRunner SetUpManifestCommand(CLI::App& command) {
  struct Flags {
    std::string installer, output;
    bool winget = false;
    bool intune = false;
    WingetIdentity identity;
  };
  auto flags = std::make_shared<Flags>();
  command.add_option("installer", flags->installer, "the installer (signed and tagged as it is shipped)")
      ->type_name("FILE")
      ->required();
  auto* winget = command.add_flag("--winget", flags->winget, "a Windows Package Manager installer manifest (YAML)");
  auto* intune = command.add_flag("--intune", flags->intune, "the return codes of an Intune Win32 app (JSON)");
  winget->excludes(intune);
  command.add_option("--id", flags->identity.packageIdentifier, "winget: the package identifier, Publisher.Product")
      ->type_name("ID")
      ->needs(winget);
  command.add_option("--package-version", flags->identity.packageVersion, "winget: the package's version")
      ->type_name("VERSION")
      ->needs(winget);
  command.add_option("--url", flags->identity.installerUrl, "winget: where the installer is downloaded from")
      ->type_name("URL")
      ->needs(winget);
  command.add_option("-o,--output", flags->output, "the file to write (default: standard output)")->type_name("FILE");

  return [flags](const CommandContext& context) {
    const WingetIdentity& identity = flags->identity;
    if (!flags->winget && !flags->intune) throw UsageError("manifest needs --winget or --intune");
    if (flags->winget &&
        (identity.packageIdentifier.empty() || identity.packageVersion.empty() || identity.installerUrl.empty())) {
      throw UsageError("manifest --winget needs --id, --package-version and --url");
    }
    // Made whole before anything is written, so that a refused installer
    // leaves no file behind.
    std::ostringstream text;
    if (flags->winget) WriteWingetManifest(PathFromUtf8(flags->installer), identity, text);
    if (flags->intune) WriteIntuneReturnCodes(PathFromUtf8(flags->installer), text);
    if (flags->output.empty()) {
      context.out << text.str();
    } else {
      WriteWholeFile(PathFromUtf8(flags->output), text.str(), {PathFromUtf8(flags->installer)});
    }
    return 0;
  };
}

}  // namespace varnox::pack
