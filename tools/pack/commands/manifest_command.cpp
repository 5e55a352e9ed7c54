#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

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
    WingetLocale locale;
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
  auto* publisher = command.add_option("--publisher", flags->locale.publisher,
                                       "winget: the publisher; with --license and --short-description, the version, "
                                       "default-locale and installer manifests are written into the folder -o names")
                       ->needs(winget)
                       ->type_name("NAME");
  command.add_option("--license", flags->locale.license, "winget: the package's licence")->needs(winget);
  command.add_option("--short-description", flags->locale.shortDescription, "winget: what the package is, in a sentence")
      ->needs(winget);
  command.add_option("--locale", flags->locale.packageLocale, "winget: the default locale's tag (default en-US)")
      ->needs(publisher)
      ->type_name("TAG");
  command.add_option("-o,--output", flags->output,
                     "the file to write (default: standard output); with --publisher, the folder")
      ->type_name("PATH");

  return [flags](const CommandContext& context) {
    const WingetIdentity& identity = flags->identity;
    if (!flags->winget && !flags->intune) throw UsageError("manifest needs --winget or --intune");
    if (flags->winget &&
        (identity.packageIdentifier.empty() || identity.packageVersion.empty() || identity.installerUrl.empty())) {
      throw UsageError("manifest --winget needs --id, --package-version and --url");
    }
    // Made whole before anything is written, so that a refused installer
    // leaves no file behind.
    const WingetLocale& locale = flags->locale;
    const bool anyLocale = !locale.publisher.empty() || !locale.license.empty() || !locale.shortDescription.empty();
    if (anyLocale && (locale.publisher.empty() || locale.license.empty() || locale.shortDescription.empty())) {
      throw UsageError("manifest --winget: --publisher, --license and --short-description go together");
    }
    if (anyLocale) {
      if (flags->output.empty()) throw UsageError("manifest --winget --publisher needs -o FOLDER for its three files");
      const std::vector<ManifestFile> files =
          WingetManifests(PathFromUtf8(flags->installer), identity, flags->locale);
      const std::filesystem::path folder = PathFromUtf8(flags->output);
      std::error_code error;
      std::filesystem::create_directories(folder, error);
      for (const ManifestFile& file : files) {
        WriteWholeFile(folder / PathFromUtf8(file.name), file.text, {PathFromUtf8(flags->installer)});
      }
      return 0;
    }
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
