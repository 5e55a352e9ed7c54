#include "tools/pack/commands/build_options.h"

#include <cstdint>
#include <functional>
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
#include "tools/pack/settings/dotnet_requirement.h"
#include "tools/pack/settings/picture_settings.h"
#include "tools/pack/settings/string_settings.h"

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

std::vector<std::string> CompressionNameList() {
  std::vector<std::string> names;
  for (const CompressionName& known : kCompressionNames) names.push_back(known.name);
  return names;
}

// The entry the flag's |text| gives |setting|; a refusal is a usage error.
std::string SettingEntry(const StringSetting& setting, const std::string& flag, const std::string& text) {
  auto entry = EntryOf(setting, ValueOfFlagText(setting, text));
  if (const auto* refusal = std::get_if<SettingRefusal>(&entry)) throw UsageError(flag + ": " + refusal->why);
  return std::get<std::string>(std::move(entry));
}

// What |check| refuses is a bad value on the command line: a usage error,
// with the same message.
template <typename Check>
auto OnCommandLine(Check check) {
  try {
    return check();
  } catch (const PackError& error) {
    throw UsageError(error.what());
  }
}

// An option that may be given any number of times, one value each time.
CLI::Option* Repeated(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                      const std::string& help) {
  return command.add_option(name, values, help)->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace

void AddBuildOptions(CLI::App& build, BuildFlags& flags) {
  build.add_option("--config", flags.config, "project file (JSON) with the build's settings; options override it")
      ->type_name("FILE");
  build.add_option("--stub", flags.stub, "the bootstrapper as built (VarnoxInstaller.exe); default: the installed one")
      ->type_name("FILE");
  build.add_option("--arch", flags.arch, "which installed stub to use without --stub: x86 (i686, default) or x64")
      ->type_name("ARCH")
      ->check(CLI::IsMember({"x86", "x64"}));
  build.add_option("-o,--output", flags.output, "the installer to write")->type_name("FILE");
  build.add_option("--payload", flags.payload, "the payload folder")->type_name("FOLDER");
  build.add_option("--program", flags.program, "the program the installer runs, relative to the payload folder")
      ->type_name("PATH");
  build.add_option("--info", flags.info, "information block to append (a file)")->type_name("FILE");
  build.add_option("--compress", flags.compress, "none (default: files stored as they are) or lzma (solid LZMA blocks)")
      ->type_name("METHOD")
      ->check(CLI::IsMember(CompressionNameList()));
  build.add_option("--block-size", flags.blockSize,
                   "with --compress lzma: MB of files a block holds (default: from the payload's size)")
      ->type_name("MB");
  auto* prerequisites = "prerequisites (what the installer installs when the machine lacks it)";
  build.add_option("--dotnet-redist", flags.dotnetRedist,
                   "a .NET Framework redistributable (Microsoft's signed offline or web installer), run when the "
                   ".NET check fails")
      ->type_name("FILE")
      ->group(prerequisites);
  build.add_option("--dotnet-redist-release", flags.dotnetRedistRelease,
                   "the release (the \"Release\" value) the redistributable installs, for one this tool does not "
                   "know")
      ->type_name("NUMBER")
      ->group(prerequisites);
  auto* settings = "build settings (written into the string table)";
  for (const StringSetting& setting : StringSettings()) {
    CLI::Option* option = setting.family()
                              ? Repeated(build, setting.flag, flags.settingFamilies[setting.flag], setting.help)
                              : build.add_option(setting.flag, flags.settings[setting.flag], setting.help);
    // Named choices are listed in the help, as the parser checks them.
    if (setting.form == SettingForm::kProgramType) {
      option->check(CLI::IsMember(std::vector<std::string>(ProgramTypes().begin(), ProgramTypes().end())));
    } else if (setting.form == SettingForm::kYesNo) {
      option->check(CLI::IsMember({"yes", "no"}));
    }
    option->type_name(ValueNameOf(setting))->group(settings);
  }
  Repeated(build, "--set", flags.sets, "any string-table entry (message texts too)")
      ->type_name("ID=TEXT")
      ->group(settings);
  auto* pictures = "pictures (the windows are laid out for these sizes; anything else is refused)";
  for (const PictureSetting& picture : PictureSettings()) {
    build.add_option(picture.flag, flags.pictures[picture.flag], picture.help)->type_name("FILE")->group(pictures);
  }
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
  Repeated(build, "--raw-resource", flags.rawResources, "a TOOLKIT resource without a manifest record")
      ->type_name("ID=FILE")
      ->group(raw);
  build.add_option("--raw-manifest", flags.rawManifest, "this file's text as the manifest, verbatim")
      ->type_name("FILE")
      ->group(raw);
  Repeated(build, "--named-resource", flags.namedResources, "a TOOLKIT resource under a string name")
      ->type_name("NAME=FILE")
      ->group(raw);
}


namespace {

using GivenTest = std::function<bool(const char*)>;

// The string-table settings the flags give, then --set's entries.
void ApplyStringSettings(const BuildFlags& flags, const GivenTest& given, BuildOptions& options) {
  for (const StringSetting& setting : StringSettings()) {
    if (!given(setting.flag)) continue;
    if (!setting.family()) {
      options.strings[setting.id] = SettingEntry(setting, setting.flag, flags.settings.at(setting.flag));
      continue;
    }
    if (IsDotNetRowSetting(setting)) options.namesDotNetRows = true;
    for (const std::string& value : flags.settingFamilies.at(setting.flag)) {
      const auto [name, text] = SplitPair(setting.flag, value);
      const auto id = MemberId(setting, name);
      if (!id) {
        throw UsageError(std::string(setting.flag) + ": unknown " + setting.memberWord + " \"" + name + "\"; " +
                         setting.memberWord + "s are " + MemberNames(setting, ", "));
      }
      options.strings[*id] = SettingEntry(setting, setting.flag, text);
    }
  }
  for (const std::string& value : flags.sets) {
    const auto [id, text] = SplitPair("--set", value);
    options.strings[static_cast<std::uint32_t>(Integer("--set", id, 0, 65535))] = text;
  }
}

// The raw input for testing an installer against unusual builds.
void ApplyRawInput(const BuildFlags& flags, const GivenTest& given, BuildOptions& options) {
  if (flags.stripSignature) options.stripSignature = true;
  for (const std::string& value : flags.rawResources) {
    const auto [id, file] = SplitPair("--raw-resource", value);
    options.rawResources[static_cast<std::uint32_t>(Integer("--raw-resource", id, 1, 65535))] = PathFromUtf8(file);
  }
  if (given("--raw-manifest")) options.rawManifest = PathFromUtf8(flags.rawManifest);
  for (const std::string& value : flags.namedResources) {
    const auto [name, file] = SplitPair("--named-resource", value);
    options.namedResources[name] = PathFromUtf8(file);
  }
}

// The translations the flags give, each replacing the project file's of
// the same language; a tag alone takes the shipped translation.
void ApplyLanguages(const BuildFlags& flags, const GivenTest& given, const std::filesystem::path& toolFolder,
                    BuildOptions& options) {
  std::vector<LanguageSource> languages;
  for (const std::string& value : flags.languages) {
    const auto equals = value.find('=');
    LanguageSource source;
    source.tag = value.substr(0, equals);
    source.givenAs = "--language " + TerminalSafe(value);
    // A tag Windows does not know and one no translation is shipped for
    // are both a bad value of the option.
    const LanguageTag tag = OnCommandLine([&] { return RequireLanguageTag(source.tag, "--language"); });
    if (equals == std::string::npos) {
      source.file = OnCommandLine([&] { return RequireShippedLanguage(toolFolder, tag.tag, source.givenAs); });
    } else if (equals + 1 == value.size()) {
      throw UsageError("--language " + TerminalSafe(value) + ": give TAG=FILE, or TAG alone for the shipped one");
    } else {
      source.file = PathFromUtf8(value.substr(equals + 1));
    }
    std::erase_if(options.languages.sources, [&tag](const LanguageSource& earlier) {
      const auto known = FindLanguageTag(earlier.tag);
      return known && known->langid == tag.langid;
    });
    languages.push_back(std::move(source));
  }
  for (LanguageSource& source : languages) options.languages.sources.push_back(std::move(source));
  for (LanguageSource& source : options.languages.sources) {
    if (source.shipped) source.file = RequireShippedLanguage(toolFolder, *source.shipped, source.givenAs);
  }
  if (given("--default-language")) {
    OnCommandLine([&] { return RequireLanguageTag(flags.defaultLanguage, "--default-language"); });
    options.languages.defaultTag = flags.defaultLanguage;
    options.languages.defaultTagGivenAs = "--default-language";
  }
  if (flags.fillMissingTexts) options.languages.fillMissingTexts = true;
}

// What every build needs, once flags and project file are both read: a
// stub (the installed one without --stub), an output, something to pack.
void RequireEssentials(const CLI::App& build, const std::filesystem::path& toolFolder,
                       BuildOptions& options) {
  if (options.stub.empty()) {
    options.stub = RequireInstalledStub(toolFolder, options.arch.value_or("x86"), "build");
  } else if (build.count("--arch")) {
    throw UsageError("--arch chooses an installed stub; with --stub it has no meaning");
  }
  if (options.output.empty()) throw UsageError("build needs -o OUT.exe (or \"output\" in the project file)");
  if (!options.payload && !options.rawManifest && options.rawResources.empty() && options.namedResources.empty()) {
    throw UsageError("build needs --payload (or \"payload\" in the project file)");
  }
  // The stub's own would be the sample product's: an installer names its
  // product, and its help page or that it has none.
  if (!options.strings.count(IDS_PRODUCT_NAME)) {
    throw UsageError("build needs --product-name NAME (or \"productName\" in the project file): the name the "
                     "installer shows");
  }
  if (!options.strings.count(IDS_HELP_PAGE)) {
    throw UsageError(std::string("build needs --help-url URL, or --help-url ") + kNoAddress +
                     " for no help page (or \"helpUrl\" in the project file, null for none)");
  }
}

// What --verbose tells of the settings: where each came from.
void DescribeSettings(const BuildOptions& options, const std::map<std::uint32_t, std::string>& fromFile,
                      const GivenTest& given, const BuildFlags& flags, Console& console) {
  if (!console.verbose()) return;
  const std::string file = given("--config") ? "the project file " + TerminalSafe(flags.config) : "";
  if (!file.empty()) console.Detail("project file: " + TerminalSafe(flags.config));
  console.Detail("stub: " + TerminalSafe(options.stub.string()) +
                 (given("--stub") ? " (--stub)" : " (the installed " + options.arch.value_or("x86") + " stub)"));
  if (options.payload) console.Detail("payload folder: " + TerminalSafe(options.payload->string()));
  for (const auto& [id, text] : options.strings) {
    const auto read = fromFile.find(id);
    const bool fileValue = read != fromFile.end() && read->second == text;
    console.Detail("string-table entry " + std::to_string(id) + ": \"" + TerminalSafe(text) + "\" (from " +
                   (fileValue ? file : std::string("the command line")) + ")");
  }
  for (const LanguageSource& language : options.languages.sources) {
    console.Detail("language " + TerminalSafe(language.tag) + ": " +
                   (language.file ? TerminalSafe(language.file->string()) : std::string("the project file's own texts")) +
                   " (" + TerminalSafe(language.givenAs) + ")");
  }
}

}  // namespace

BuildOptions MakeBuildOptions(const CLI::App& build, const BuildFlags& flags, const std::filesystem::path& toolFolder,
                              Console* console) {
  BuildOptions options;
  const GivenTest given = [&build](const char* name) { return build.count(name) > 0; };
  // The project file first: a flag overrides it, and its messages name the flag.
  if (given("--config")) ApplyProjectFile(PathFromUtf8(flags.config), options);
  if (given("--arch")) {
    options.arch = flags.arch;
    options.archGivenAs = "--arch";
  }
  const std::map<std::uint32_t, std::string> fromFile = options.strings;
  if (given("--stub")) options.stub = PathFromUtf8(flags.stub);
  if (given("--output")) options.output = PathFromUtf8(flags.output);
  if (given("--payload")) options.payload = PathFromUtf8(flags.payload);
  if (given("--program")) options.program = flags.program;
  if (given("--info")) {
    options.info = GivenFile{PathFromUtf8(flags.info), "--info"};
    options.infoText.reset();
  }
  if (given("--dotnet-redist")) options.dotnetRedist = GivenFile{PathFromUtf8(flags.dotnetRedist), "--dotnet-redist"};
  if (given("--dotnet-redist-release")) {
    options.dotnetRedistRelease = static_cast<std::uint32_t>(
        Integer("--dotnet-redist-release", flags.dotnetRedistRelease, 1, std::numeric_limits<std::int32_t>::max()));
  }
  if (options.dotnetRedistRelease && !options.dotnetRedist) {
    throw UsageError("--dotnet-redist-release states the release of --dotnet-redist FILE; give the file too");
  }
  ApplyStringSettings(flags, given, options);
  // A build that names a .NET row asks for that requirement and nothing looser.
  AcceptOnlyNamedDotNetRows(options);
  for (const PictureSetting& picture : PictureSettings()) {
    if (given(picture.flag)) {
      options.branding.*picture.file = GivenFile{PathFromUtf8(flags.pictures.at(picture.flag)), picture.flag};
    }
  }
  if (given("--compress")) options.compress = *CompressionNamed(flags.compress);  // the parser checked the name
  if (given("--block-size")) {
    options.blockSizeMB =
        static_cast<std::uint32_t>(Integer("--block-size", flags.blockSize, kMinBlockSizeMB, kMaxBlockSizeMB));
  }
  ApplyRawInput(flags, given, options);
  ApplyLanguages(flags, given, toolFolder, options);
  RequireEssentials(build, toolFolder, options);
  if (console) DescribeSettings(options, fromFile, given, flags, *console);
  return options;
}

}  // namespace varnox::pack
