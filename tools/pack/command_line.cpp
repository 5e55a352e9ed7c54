#include "tools/pack/command_line.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <limits>
#include <optional>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "res/string_table.h"
#include "tools/pack/commands.h"
#include "tools/pack/configuration_entries.h"
#ifdef VARNOX_PACK_MANIFESTS
#include "tools/pack/deployment_manifest.h"
#endif
#include "tools/pack/pack_error.h"
#include "tools/pack/pe_image.h"
#include "tools/pack/project_file.h"
#include "tools/pack/text.h"

namespace varnox::pack {

namespace {

// A command line that names a bad option or value: exit status 2, with the
// subcommand's usage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits at the first '=', so the value may hold more of them: "a=b=c" gives "a" and "b=c". An
// empty value passes, an empty key does not.
std::pair<std::string, std::string> SplitPair(const std::string& option, const std::string& value) {
  const auto equals = value.find('=');
  if (equals == std::string::npos || equals == 0) throw UsageError(option + " wants KEY=VALUE, not \"" + value + "\"");
  return {value.substr(0, equals), value.substr(equals + 1)};
}

// Accepts a whole decimal number from |low| to |high|. Text that stoll cannot read, or that
// exceeds 64 bits, throws there and is turned into a UsageError that names the option and the
// permitted range.
std::int64_t Integer(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // stoll stops at the first character it cannot use: "12x" gives used = 2 against a length of 3.
  // Empty text needs its own test, as 0 used characters would equal its length.
  if (used != text.size() || text.empty() || value < low || value > high) {
    throw UsageError(option + ": \"" + text + "\" is not a number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return value;
}

// An option that may be given any number of times, one value each time.
CLI::Option* Repeated(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                      const std::string& help) {
  // expected(1) stops one occurrence from swallowing the arguments after it, and TakeAll keeps the
  // values of all occurrences in the order given.
  return command.add_option(name, values, help)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The build subcommand's options as given; applied over a project file.
struct BuildFlags {
  std::string arch = "x86";
  std::string config, stub, output, payload, program, info, productName, programType, diskMb, adminRequired, helpUrl;
  std::string rawManifest, banner, splash, icon, compress, blockSize;
  std::string banner2x, splash2x;
  std::vector<std::string> dotnet, dotnetLinks, sets, rawResources, namedResources;
  bool stripSignature = false;
};

void AddBuildOptions(CLI::App& build, BuildFlags& flags) {
  build.add_option("--config", flags.config, "project file (JSON) with the build's settings; options override it");
  build.add_option("--stub", flags.stub, "the bootstrapper as built (VarnoxInstaller.exe); default: the installed one")
      ->type_name("FILE");
  build.add_option("--arch", flags.arch, "which installed stub to use without --stub: x86 (i686, default) or x64")
      ->check(CLI::IsMember({"x86", "x64"}));
  build.add_option("-o,--output", flags.output, "the installer to write");
  build.add_option("--payload", flags.payload, "the payload folder");
  build.add_option("--program", flags.program, "the program the installer runs, relative to the payload folder");
  build.add_option("--info", flags.info, "information block to append (a file)");
  build.add_option("--compress", flags.compress, "none (default: files stored as they are) or lzma (solid LZMA blocks)")
      ->check(CLI::IsMember({"none", "lzma"}));
  build.add_option("--block-size", flags.blockSize,
                   "with --compress lzma: MB of files a block holds (default " + std::to_string(kDefaultBlockSizeMB) + ")")
      ->type_name("MB");
  auto* settings = "build settings (written into the string table)";
  build.add_option("--product-name", flags.productName, "product display name")->group(settings);
  build.add_option("--program-type", flags.programType, "processor mode of the payload")
      ->check(CLI::IsMember(std::vector<std::string>(ProgramTypes().begin(), ProgramTypes().end())))
      ->group(settings);
  build.add_option("--disk-mb", flags.diskMb, "free disk space required, MB")->group(settings);
  build.add_option("--admin-required", flags.adminRequired, "whether administrator rights are needed")
      ->check(CLI::IsMember({"yes", "no"}))
      ->group(settings);
  Repeated(build, "--dotnet", flags.dotnet,
           "ROW=SP: minimum service pack of a .NET row (-1: not acceptable); rows: " + NameList(DotNetRows(), ", "))
      ->group(settings);
  build.add_option("--help-url", flags.helpUrl, "the help page")->group(settings);
  Repeated(build, "--dotnet-link", flags.dotnetLinks, "VERSION=URL: download page; VERSION is " + NameList(DotNetLinks()))
      ->group(settings);
  Repeated(build, "--set", flags.sets, "ID=TEXT: any string-table entry (message texts too)")->group(settings);
  auto* pictures = "pictures (the windows are laid out for these sizes; anything else is refused)";
  build.add_option("--banner", flags.banner, "the message dialog's banner at 100 %: 634 x 78, 24 bits per pixel (.bmp)")
      ->group(pictures);
  build.add_option("--banner-2x", flags.banner2x, "the banner at 200 %: 1268 x 156 (without it, --banner is enlarged)")
      ->group(pictures);
  build.add_option("--splash", flags.splash, "the splash screen at 100 %: 425 x 208, 24 bits per pixel (.bmp)")
      ->group(pictures);
  build.add_option("--splash-2x", flags.splash2x, "the splash screen at 200 %: 850 x 416 (without it, --splash is enlarged)")
      ->group(pictures);
  build.add_option("--icon", flags.icon,
                   "the application icon (.ico): images of 16, 20, 24, 32, 40, 48, 64 or 256 pixels, 16 and 32 among "
                   "them, at 4, 8 or 32 bits or PNG")
      ->group(pictures);
  auto* raw = "raw input (for testing an installer against unusual builds)";
  build.add_flag("--strip-signature", flags.stripSignature, "pack a signed stub (its signature goes; sign the output)")
      ->group(raw);
  Repeated(build, "--raw-resource", flags.rawResources, "ID=FILE: a TOOLKIT resource without a manifest record")
      ->group(raw);
  build.add_option("--raw-manifest", flags.rawManifest, "this text as the manifest, verbatim")->group(raw);
  Repeated(build, "--named-resource", flags.namedResources, "NAME=FILE: a TOOLKIT resource under a string name")
      ->group(raw);
}

// Given options win over the project file's settings.
// The installed stub of |arch|, which |command| takes when not given one.
std::filesystem::path RequireInstalledStub(const std::filesystem::path& toolFolder, const std::string& arch,
                                           const std::string& command) {
  // An empty tool folder means the place of installed stubs is unknown, and it must stay empty:
  // InstalledStub would make a relative path out of it.
  const std::filesystem::path installed = toolFolder.empty() ? toolFolder : InstalledStub(toolFolder, arch);
  std::error_code error;
  // The overload with an error code reports an unreadable path as false, so the user gets the
  // advice below and not a filesystem exception.
  if (installed.empty() || !std::filesystem::is_regular_file(installed, error)) {
    throw UsageError(command + " needs --stub: there is no installed " + arch + " stub" +
                     (installed.empty() ? std::string() : " (" + installed.string() + ")") +
                     "; install varnox-pack with cmake --install, or give the stub's path");
  }
  return installed;
}

BuildOptions MakeBuildOptions(const CLI::App& build, const BuildFlags& flags, const std::filesystem::path& toolFolder) {
  BuildOptions options;
  auto given = [&build](const char* name) { return build.count(name) > 0; };
  if (given("--config")) ApplyProjectFile(PathFromUtf8(flags.config), options);
  if (given("--stub")) options.stub = PathFromUtf8(flags.stub);
  if (given("--output")) options.output = PathFromUtf8(flags.output);
  if (given("--payload")) options.payload = PathFromUtf8(flags.payload);
  if (given("--program")) options.program = flags.program;
  if (given("--info")) {
    options.info = PathFromUtf8(flags.info);
    options.infoGivenAs = "--info";
    options.infoText.reset();
  }
  if (given("--product-name")) options.strings[IDS_PRODUCT_NAME] = flags.productName;
  if (given("--program-type")) options.strings[IDS_PROGRAM_TYPE] = flags.programType;
  if (given("--disk-mb")) {
    options.strings[IDS_REQUIRED_DISK_MB] =
        std::to_string(Integer("--disk-mb", flags.diskMb, 0, std::numeric_limits<std::int32_t>::max()));
  }
  if (given("--admin-required")) options.strings[IDS_ADMIN_REQUIRED] = flags.adminRequired == "yes" ? "1" : "0";
  for (const std::string& value : flags.dotnet) {
    const auto [row, level] = SplitPair("--dotnet", value);
    const auto id = DotNetRowId(row);
    if (!id) throw UsageError("--dotnet: unknown row \"" + row + "\"; rows are " + NameList(DotNetRows(), ", "));
    options.strings[*id] = std::to_string(Integer("--dotnet", level, -1, 1000));
  }
  if (given("--help-url")) options.strings[IDS_HELP_PAGE] = flags.helpUrl;
  for (const std::string& value : flags.dotnetLinks) {
    const auto [version, address] = SplitPair("--dotnet-link", value);
    const auto id = DotNetLinkId(version);
    if (!id) throw UsageError("--dotnet-link: unknown version \"" + version + "\"; use " + NameList(DotNetLinks()));
    options.strings[*id] = address;
  }
  for (const std::string& value : flags.sets) {
    const auto [id, text] = SplitPair("--set", value);
    options.strings[static_cast<std::uint32_t>(Integer("--set", id, 0, 65535))] = text;
  }
  // A flag overrides the project file, and its messages name the flag.
  if (given("--banner")) {
    options.branding.banner = PathFromUtf8(flags.banner);
    options.branding.bannerGivenAs = "--banner";
  }
  if (given("--banner-2x")) {
    options.branding.banner2x = PathFromUtf8(flags.banner2x);
    options.branding.banner2xGivenAs = "--banner-2x";
  }
  if (given("--splash")) {
    options.branding.splash = PathFromUtf8(flags.splash);
    options.branding.splashGivenAs = "--splash";
  }
  if (given("--splash-2x")) {
    options.branding.splash2x = PathFromUtf8(flags.splash2x);
    options.branding.splash2xGivenAs = "--splash-2x";
  }
  if (given("--icon")) {
    options.branding.icon = PathFromUtf8(flags.icon);
    options.branding.iconGivenAs = "--icon";
  }
  if (flags.stripSignature) options.stripSignature = true;
  if (given("--compress")) options.compress = flags.compress;
  if (given("--block-size")) {
    options.blockSizeMB = static_cast<std::uint32_t>(Integer("--block-size", flags.blockSize, kMinBlockSizeMB, kMaxBlockSizeMB));
  }
  for (const std::string& value : flags.rawResources) {
    const auto [id, file] = SplitPair("--raw-resource", value);
    options.rawResources[static_cast<std::uint32_t>(Integer("--raw-resource", id, 1, 65535))] = PathFromUtf8(file);
  }
  if (given("--raw-manifest")) options.rawManifest = PathFromUtf8(flags.rawManifest);
  for (const std::string& value : flags.namedResources) {
    const auto [name, file] = SplitPair("--named-resource", value);
    options.namedResources[name] = PathFromUtf8(file);
  }

  if (options.stub.empty()) {
    options.stub = RequireInstalledStub(toolFolder, flags.arch, "build");
  } else if (build.count("--arch")) {
    throw UsageError("--arch chooses an installed stub; with --stub it has no meaning");
  }
  if (options.output.empty()) throw UsageError("build needs -o OUT.exe");
  if (!options.payload && !options.rawManifest && options.rawResources.empty() && options.namedResources.empty()) {
    throw UsageError("build needs --payload (or \"payload\" in the project file)");
  }
  return options;
}

// Prints whether |installer| was built from |stub| (the installed stub of
// its architecture when none is given): 0 when it was, 1 when not.
int VerifyStub(const std::filesystem::path& installer, const std::optional<std::filesystem::path>& given,
               const std::filesystem::path& toolFolder, std::ostream& out) {
  // The installer's own header picks the stub, and it is read for that purpose just when none was
  // given.
  const std::filesystem::path stub =
      given ? *given : RequireInstalledStub(toolFolder, PeImage(installer).is64() ? "x64" : "x86", "verify-stub");
  // An empty result means no difference; otherwise it holds the place of the first one, for the
  // message.
  if (const auto difference = StubDifference(installer, stub)) {
    out << TerminalSafe(installer.string()) << " was not built from " << TerminalSafe(stub.string())
        << ": they first differ in " << *difference << "\n";
    return 1;
  }
  out << TerminalSafe(installer.string()) << " was built from " << TerminalSafe(stub.string())
      << ": every byte a build keeps is the stub's\n";
  return 0;
}

}  // namespace

std::filesystem::path InstalledStub(const std::filesystem::path& toolFolder, const std::string& arch) {
  // Expects the tool in a folder beside share. The step up is folded away as text, without
  // following symbolic links: for x64, /opt/varnox/bin gives
  // /opt/varnox/share/varnox-pack/stubs/x64/VarnoxInstaller.exe.
  return (toolFolder / ".." / "share" / "varnox-pack" / "stubs" / arch / "VarnoxInstaller.exe").lexically_normal();
}

int RunPacker(std::vector<std::string> args, std::ostream& out, std::ostream& err,
              const std::filesystem::path& toolFolder) {
  CLI::App app("Builds installers from the Varnox bootstrapper and a payload folder; inspects, extracts and tags them.",
               "varnox-pack");
  app.set_version_flag("--version", std::string("varnox-pack ") + VARNOX_PACK_VERSION);
  app.require_subcommand(1, 1);

  BuildFlags buildFlags;
  CLI::App* build = app.add_subcommand("build", "write an installer: the stub with the payload and settings");
  AddBuildOptions(*build, buildFlags);

  std::string inspected;
  bool json = false;
  CLI::App* inspect = app.add_subcommand("inspect", "show what an installer carries");
  inspect->add_option("installer", inspected, "the installer")->required();
  inspect->add_flag("--json", json, "as a project file (build --config reads it) with what was found besides");

  std::string extracted, extractFolder;
  bool payloadOnly = false;
  CLI::App* extract = app.add_subcommand("extract", "write the payload as the installer would lay it out");
  extract->add_option("installer", extracted, "the installer")->required();
  extract->add_option("-o,--output", extractFolder, "the folder to write")->required();
  extract->add_flag("--payload-only", payloadOnly,
                    "without the information block's info.xml: a payload folder to build the installer from again");

  std::string tagged, tagInfo, tagOutput;
  CLI::App* tag = app.add_subcommand("tag", "add an information block to a signed installer, keeping its signature");
  tag->add_option("installer", tagged, "the signed installer")->required();
  tag->add_option("--info", tagInfo, "the information block (a file)")->required();
  tag->add_option("-o,--output", tagOutput, "the tagged installer to write")->required();

  std::string verified, verifyStub;
  CLI::App* verify = app.add_subcommand(
      "verify-stub", "say whether an installer was built from a stub: every byte a build keeps is the stub's");
  verify->add_option("installer", verified, "the installer (signed and tagged, or not)")->required();
  verify->add_option("--stub", verifyStub, "the stub (default: the installed one of the installer's architecture)");

#ifdef VARNOX_PACK_MANIFESTS
  std::string manifested, manifestOutput;
  bool winget = false;
  bool intune = false;
  WingetIdentity identity;
  CLI::App* manifest =
      app.add_subcommand("manifest", "write what a deployment system needs to know: switches and exit codes");
  manifest->add_option("installer", manifested, "the installer (signed and tagged as it is shipped)")->required();
  auto* wingetFlag = manifest->add_flag("--winget", winget, "a Windows Package Manager installer manifest (YAML)");
  auto* intuneFlag = manifest->add_flag("--intune", intune, "the return codes of an Intune Win32 app (JSON)");
  wingetFlag->excludes(intuneFlag);
  manifest->add_option("--id", identity.packageIdentifier, "winget: the package identifier, Publisher.Product")
      ->needs(wingetFlag);
  manifest->add_option("--package-version", identity.packageVersion, "winget: the package's version")
      ->needs(wingetFlag);
  manifest->add_option("--url", identity.installerUrl, "winget: where the installer is downloaded from")
      ->needs(wingetFlag);
  manifest->add_option("-o,--output", manifestOutput, "the file to write (default: standard output)");
#else
  CLI::App* manifest = nullptr;
#endif

  // The subcommand whose usage goes with an error.
  auto usage = [&]() -> std::string {
    for (CLI::App* command : {build, inspect, extract, tag, verify, manifest}) {
      if (!command) continue;
      if (command->parsed()) return command->help();
    }
    return app.help();
  };

  try {
    // Named here: the parser would only say that a subcommand is missing.
    const std::vector<std::string> commands = {"build", "inspect", "extract", "tag", "verify-stub", "manifest"};
    if (!args.empty() && !args.front().starts_with("-") &&
        std::find(commands.begin(), commands.end(), args.front()) == commands.end()) {
      throw UsageError("unknown command \"" + args.front() + "\"");
    }
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
    if (build->parsed()) {
      Build(MakeBuildOptions(*build, buildFlags, toolFolder), &out, &err);
    } else if (inspect->parsed()) {
      Inspect(PathFromUtf8(inspected), json, out);
    } else if (extract->parsed()) {
      Extract(PathFromUtf8(extracted), PathFromUtf8(extractFolder), payloadOnly);
    } else if (tag->parsed()) {
      Tag(PathFromUtf8(tagged), PathFromUtf8(tagInfo), PathFromUtf8(tagOutput));
    } else if (verify->parsed()) {
      return VerifyStub(PathFromUtf8(verified), verifyStub.empty() ? std::nullopt : std::optional(PathFromUtf8(verifyStub)),
                        toolFolder, out);
    }
#ifdef VARNOX_PACK_MANIFESTS
    else if (manifest->parsed()) {
      if (!winget && !intune) throw UsageError("manifest needs --winget or --intune");
      if (winget && (identity.packageIdentifier.empty() || identity.packageVersion.empty() ||
                     identity.installerUrl.empty())) {
        throw UsageError("manifest --winget needs --id, --package-version and --url");
      }
      std::ostringstream text;
      if (winget) WriteWingetManifest(PathFromUtf8(manifested), identity, text);
      if (intune) WriteIntuneReturnCodes(PathFromUtf8(manifested), text);
      if (manifestOutput.empty()) {
        out << text.str();
      } else {
        std::ofstream file(PathFromUtf8(manifestOutput), std::ios::binary);
        file << text.str();
        if (!file) throw PackError(manifestOutput + ": cannot be written");
      }
    }
#endif
    return 0;
  } catch (const CLI::CallForHelp&) {
    out << usage();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "varnox-pack: " << TerminalSafe(error.what()) << "\n\n" << usage();
    return 2;
  } catch (const UsageError& error) {
    err << "varnox-pack: " << TerminalSafe(error.what()) << "\n\n" << usage();
    return 2;
  } catch (const std::exception& error) {
    // Messages name inputs, which may hold anything: escaped where they are
    // made, and here again for any that was not, so that no error can act
    // on the terminal. Escaping twice changes nothing.
    err << "varnox-pack: " << TerminalSafe(error.what()) << "\n";
    return 1;
  }
}

}  // namespace varnox::pack
