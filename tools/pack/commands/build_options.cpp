#include "tools/pack/commands/build_options.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "res/string_table.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/installed_stub.h"
#include "tools/pack/languages/language_tags.h"
#include "tools/pack/project/project_file.h"
#include "tools/pack/settings/configuration_entries.h"

namespace varnox::pack {

namespace {

std::pair<std::string, std::string> SplitPair(const std::string& option, const std::string& value) {
  const auto equals = value.find('=');
  if (equals == std::string::npos || equals == 0) throw UsageError(option + " wants KEY=VALUE, not \"" + value + "\"");
  return {value.substr(0, equals), value.substr(equals + 1)};
}

std::int64_t Integer(const std::string& option, const std::string& text, std::int64_t low, std::int64_t high) {
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || value < low || value > high) {
    throw UsageError(option + ": \"" + text + "\" is not a number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return value;
}

// An option that may be given any number of times, one value each time.
CLI::Option* Repeated(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                      const std::string& help) {
  return command.add_option(name, values, help)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace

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
  auto* languages = "languages (the installer shows the one of the user's Windows display language)";
  Repeated(build, "--language", flags.languages,
           "TAG=FILE: pack the translation FILE as language TAG (de, pt-BR); TAG alone: the shipped translation")
      ->type_name("TAG[=FILE]")
      ->group(languages);
  build.add_option("--default-language", flags.defaultLanguage,
                   "the packed language shown when none is the user's (default: the stub's own, English)")
      ->type_name("TAG")
      ->group(languages);
  build.add_flag("--fill-missing-texts", flags.fillMissingTexts,
                 "a text a translation lacks: the default language's, with a warning (default: refused)")
      ->group(languages);
  auto* raw = "raw input (for testing an installer against unusual builds)";
  build.add_flag("--strip-signature", flags.stripSignature, "pack a signed stub (its signature goes; sign the output)")
      ->group(raw);
  Repeated(build, "--raw-resource", flags.rawResources, "ID=FILE: a TOOLKIT resource without a manifest record")
      ->group(raw);
  build.add_option("--raw-manifest", flags.rawManifest, "this text as the manifest, verbatim")->group(raw);
  Repeated(build, "--named-resource", flags.namedResources, "NAME=FILE: a TOOLKIT resource under a string name")
      ->group(raw);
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
  if (given("--splash-2x")) {
    options.branding.splash2x = PathFromUtf8(flags.splash2x);
    options.branding.splash2xGivenAs = "--splash-2x";
  }
  if (given("--splash")) {
    options.branding.splash = PathFromUtf8(flags.splash);
    options.branding.splashGivenAs = "--splash";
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

  std::vector<LanguageSource> languages;
  for (const std::string& value : flags.languages) {
    const auto equals = value.find('=');
    LanguageSource source;
    source.tag = value.substr(0, equals);
    source.givenAs = "--language " + TerminalSafe(value);
    const LanguageTag tag = RequireLanguageTag(source.tag, "--language");
    if (equals == std::string::npos) {
      source.file = RequireShippedLanguage(toolFolder, tag.tag);
    } else if (equals + 1 == value.size()) {
      throw UsageError("--language " + TerminalSafe(value) + ": give TAG=FILE, or TAG alone for the shipped one");
    } else {
      source.file = PathFromUtf8(value.substr(equals + 1));
    }
    // The command line's translation of a language replaces the project file's.
    std::erase_if(options.languages.sources, [&tag](const LanguageSource& earlier) {
      const auto known = FindLanguageTag(earlier.tag);
      return known && known->langid == tag.langid;
    });
    languages.push_back(std::move(source));
  }
  for (LanguageSource& source : languages) options.languages.sources.push_back(std::move(source));
  if (given("--default-language")) {
    options.languages.defaultTag = flags.defaultLanguage;
    options.languages.defaultTagGivenAs = "--default-language";
  }
  if (flags.fillMissingTexts) options.languages.fillMissingTexts = true;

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

}  // namespace varnox::pack
