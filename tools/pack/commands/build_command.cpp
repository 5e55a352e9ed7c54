#include <cstdio>
#include <memory>
#include <ostream>
#include <set>

#include <CLI/CLI.hpp>

#include "payload/block_index.h"
#include "payload/embedded_info.h"
#include "payload/manifest.h"
#include "res/string_table.h"
#include "tools/pack/base/small_file.h"
#include "tools/pack/base/output_file.h"
#include "tools/pack/base/pack_error.h"
#include "tools/pack/base/text.h"
#include "tools/pack/commands/build_options.h"
#include "tools/pack/commands/command_table.h"
#include "tools/pack/commands/operations.h"
#include "tools/pack/languages/build_languages.h"
#include "tools/pack/languages/language_tables.h"
#include "tools/pack/pe/pe_image.h"
#include "tools/pack/pe/pe_writer.h"
#include "tools/pack/pe/reading_limits.h"
#include "tools/pack/pe/resource_tree.h"
#include "toolkit/progress_counter.h"
#include "tools/pack/progress/progress_display.h"
#include "tools/pack/resources/compression.h"
#include "tools/pack/resources/payload_plan.h"
#include "tools/pack/resources/program_machine.h"
#include "tools/pack/resources/redistributable.h"
#include "tools/pack/resources/string_table.h"
#include "tools/pack/settings/dotnet_requirement.h"

namespace varnox::pack {

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::filesystem::path> Inputs(const BuildOptions& options, const std::optional<PayloadPlan>& plan) {
  std::vector<std::filesystem::path> inputs{options.stub};
  if (plan) {
    for (const PayloadFile& file : plan->files) inputs.push_back(file.source);
  }
  if (options.info) inputs.push_back(options.info->path);
  if (options.dotnetRedist) inputs.push_back(options.dotnetRedist->path);
  if (options.rawManifest) inputs.push_back(*options.rawManifest);
  for (const auto& [id, file] : options.rawResources) inputs.push_back(file);
  for (const auto& [name, file] : options.namedResources) inputs.push_back(file);
  const Branding& pictures = options.branding;
  for (const auto& picture : {pictures.banner, pictures.banner2x, pictures.splash, pictures.splash2x, pictures.icon}) {
    if (picture) inputs.push_back(picture->path);
  }
  for (const LanguageSource& language : options.languages.sources) {
    if (language.file) inputs.push_back(*language.file);
  }
  return inputs;
}

std::uint64_t PayloadBytes(const PayloadPlan& plan) {
  std::uint64_t bytes = 0;
  for (const PayloadFile& file : plan.files) bytes += file.size;
  return bytes;
}

}  // namespace

namespace {

// The stub as a build starts from it: its resources without an earlier
// build's payload and languages (a packed stub can be packed again).
struct StubToBuild {
  explicit StubToBuild(const std::filesystem::path& path)
      : image(path), resources(ReadResourceTree(image)), language(StringTableLanguage(resources)) {
    resources.erase(ToolkitType());
    resources.erase(CompressedType());
    resources.erase(RedistributableType());
    RemoveLanguageTables(resources, language);
  }

  static ResourceKey ToolkitType() { return ResourceKey::Name(WideToUtf16(payload::kResourceType)); }
  static ResourceKey CompressedType() { return ResourceKey::Name(WideToUtf16(payload::kCompressedResourceType)); }
  void AddToolkit(ResourceKey name, ResourceData data) { resources[ToolkitType()][name][language] = std::move(data); }

  const PeImage image;
  TypeMap resources;
  const std::uint16_t language;  // the string table's, in which everything is written
};

// The build's settings into the string table, then each packed language's
// copy of its texts: a translation is checked against the settings, so the
// two come in this order, in this one place. Returns the warnings.
std::vector<std::string> WriteStringTables(StubToBuild& stub, const BuildOptions& options) {
  for (const auto& [id, text] : options.strings) SetString(stub.resources, id, Utf8ToUtf16(text), stub.language);
  const LanguagePlan languages = PlanLanguages(options.languages, options.strings.count(IDS_DEFAULT_LANGUAGE) != 0,
                                               stub.resources, stub.language);
  if (languages.defaultSetting) {
    SetString(stub.resources, IDS_DEFAULT_LANGUAGE, Utf8ToUtf16(*languages.defaultSetting), stub.language);
  }
  WriteLanguageTables(stub.resources, stub.language, languages.translations);
  return languages.warnings;
}

// Whether the program's own header says it runs as the installer's program
// type says it does.
std::vector<std::string> ProgramWarnings(const StubToBuild& stub, const std::optional<PayloadPlan>& plan,
                                         const BuildOptions& options) {
  if (!plan || plan->files.empty()) return {};
  const PayloadFile& program = plan->files.front();
  const std::optional<ProgramBuild> build = ReadProgramBuild(program.source);
  if (!build) return {};  // not a PE image: nothing is known of it
  const auto table = ReadStringTable(stub.resources, options.stub.string());
  const auto type = table.find(IDS_PROGRAM_TYPE);
  const std::string text = type == table.end() ? std::string() : Utf16ToUtf8(type->second);
  const auto mismatch = ProgramTypeMismatch(*build, text, "the program " + WideToUtf8(program.name));
  if (!mismatch) return {};
  return {*mismatch};
}

// The payload compressed into blocks, which go in as resources of their
// own with their index.
CompressedPayload AddCompressedBlocks(StubToBuild& stub, const PayloadPlan& plan, const BuildOptions& options,
                                      Console& console) {
  toolkit::ProgressCounter coded(PayloadBytes(plan));
  std::optional<CompressedPayload> compressed;
  {
    const ProgressDisplay display(&console, "compressing", coded);
    compressed = CompressPayload(plan, options.blockSizeMB, options.output, &coded);
  }
  auto add = [&stub](std::uint32_t id, ResourceData data) {
    stub.resources[StubToBuild::CompressedType()][ResourceKey::Id(static_cast<std::uint16_t>(id))][stub.language] =
        std::move(data);
  };
  add(payload::kBlockIndexResourceId, ResourceData::FromBytes(payload::WriteBlockIndex(compressed->index)));
  for (std::size_t block = 0; block < compressed->blocks.size(); ++block) {
    add(compressed->index.blocks[block].resourceId, compressed->blocks[block]);
  }
  for (const std::string& line : DescribeCompression(*compressed)) console.Note(line);
  return std::move(*compressed);
}

// Each payload file's resource (empty for one in a block) and the manifest;
// the ids they take.
std::set<std::uint32_t> AddPayloadFiles(StubToBuild& stub, const std::optional<PayloadPlan>& plan,
                                        const std::optional<CompressedPayload>& compressed,
                                        const BuildOptions& options) {
  std::set<std::uint32_t> usedIds;
  if (plan) {
    for (const PayloadFile& file : plan->files) {
      const bool inBlock = compressed && !compressed->storedIds.count(file.id);
      stub.AddToolkit(ResourceKey::Id(static_cast<std::uint16_t>(file.id)),
                      inBlock ? ResourceData::FromBytes({}) : ResourceData::FromFile(file.source, file.size));
      usedIds.insert(file.id);
    }
  }
  if (options.rawManifest) {
    stub.AddToolkit(ResourceKey::Id(payload::kManifestResourceId),
                    ResourceData::FromBytes(ReadSmallFile(*options.rawManifest, kMaxManifestBytes, "--raw-manifest")));
  } else if (plan) {
    stub.AddToolkit(ResourceKey::Id(payload::kManifestResourceId), ResourceData::FromBytes(Bytes(plan->manifest)));
  }
  return usedIds;
}

// The raw resources a test of the installer asks for, beside the payload.
void AddRawResources(StubToBuild& stub, const BuildOptions& options, std::set<std::uint32_t> usedIds) {
  for (const auto& [id, file] : options.rawResources) {
    if (id == 0 || id > 0xFFFF) throw PackError("--raw-resource " + std::to_string(id) + ": ids run from 1 to 65535");
    if (id == payload::kManifestResourceId || usedIds.count(id)) {
      throw PackError("--raw-resource " + std::to_string(id) + ": that id is already used by the payload");
    }
    stub.AddToolkit(ResourceKey::Id(static_cast<std::uint16_t>(id)), ResourceData::FromFile(file));
    usedIds.insert(id);
  }
  for (const auto& [name, file] : options.namedResources) {
    if (name.empty() || name.size() > kMaxResourceNameLength) {
      throw PackError("--named-resource \"" + name + "\": a name has 1 to " + std::to_string(kMaxResourceNameLength) +
                      " characters");
    }
    if (name.front() == '#') throw PackError("--named-resource \"" + name + "\": a name cannot start with '#'");
    stub.AddToolkit(ResourceKey::Name(Utf8ToUtf16(name)), ResourceData::FromFile(file));
  }
}

// The redistributable, refused unless it installs a release the build's
// own requirement accepts: an installer must never run a .NET setup that
// cannot make its check pass.
std::optional<Redistributable> AddDotNetRedistributable(StubToBuild& stub, const BuildOptions& options,
                                                        const DotNetRowValues& rows) {
  if (!options.dotnetRedist) return std::nullopt;
  const Redistributable read = ReadRedistributable(*options.dotnetRedist, options.dotnetRedistRelease);
  if (!ReleaseSatisfies(rows, read.release)) {
    throw PackError(options.dotnetRedist->givenAs + " " + TerminalSafe(options.dotnetRedist->path.string()) +
                    ": it installs .NET Framework " + read.name + " (release " + std::to_string(read.release) +
                    "), which this build does not accept: it " + DescribeDotNetRequirement(rows));
  }
  AddRedistributable(stub.resources, options.dotnetRedist->path, read, stub.language);
  return read;
}

// How the file is written besides its resources: the signature, the
// information block at its end.
RewriteOptions RewriteFor(const BuildOptions& options) {
  RewriteOptions rewrite;
  rewrite.stripSignature = options.stripSignature;
  if (options.info) {
    rewrite.trailer = MakeInfoTrailer(ReadSmallFile(options.info->path, payload::kInfoMaxBlock, options.info->givenAs));
  } else if (options.infoText) {
    rewrite.trailer = MakeInfoTrailer(Bytes(*options.infoText));
  }
  return rewrite;
}

// Each resource the installer gets, with its size: what --verbose shows.
void DescribeResources(const TypeMap& resources, Console& console) {
  if (!console.verbose()) return;
  for (const auto& [type, names] : resources) {
    for (const auto& [name, languages] : names) {
      for (const auto& [language, data] : languages) {
        char langid[8];
        std::snprintf(langid, sizeof langid, "%04X", language);
        console.Detail("resource " + TerminalSafe(type.ToString()) + "/" + TerminalSafe(name.ToString()) + " (" +
                       langid + "): " + CountOf(data.size, "byte"));
      }
    }
  }
}

}  // namespace

void Build(const BuildOptions& options, std::ostream* report, std::ostream* warnings, std::ostream* progress) {
  Console console(report, warnings, progress);
  Build(options, console);
}

void Build(const BuildOptions& options, Console& console) {
  StubToBuild stub(options.stub);
  if (options.arch && (*options.arch == "x64") != stub.image.is64()) {
    throw PackError(options.archGivenAs + " asks for an " + *options.arch + " installer, but the stub " +
                    TerminalSafe(options.stub.string()) + " is " + (stub.image.is64() ? "x64" : "x86"));
  }
  std::optional<PayloadPlan> plan;
  if (options.payload) plan = PlanPayload(*options.payload, options.program);
  CheckOutputPath(options.output, Inputs(options, plan));
  // Every text and translation is checked before anything is written.
  const std::vector<std::string> languageWarnings = WriteStringTables(stub, options);
  const std::vector<std::string> programWarnings = ProgramWarnings(stub, plan, options);
  const DotNetRowValues rows = EffectiveDotNetRows(ReadStringTable(stub.resources, options.output.string()));
  const std::optional<Redistributable> redistributable = AddDotNetRedistributable(stub, options, rows);
  std::optional<CompressedPayload> compressed;
  if (plan && options.compress == Compression::kLzma) {
    compressed = AddCompressedBlocks(stub, *plan, options, console);
  }
  AddRawResources(stub, options, AddPayloadFiles(stub, plan, compressed, options));
  const BrandingReport branding = ApplyBranding(stub.resources, options.branding, stub.language);
  // Told before the file is written: with --warnings-as-errors, a warning
  // leaves nothing behind. Paths in them may hold anything: escaped for the
  // terminal.
  console.Note(".NET Framework: " + DescribeDotNetRequirement(rows));
  if (redistributable) console.Note(".NET Framework redistributable: " + TerminalSafe(DescribeRedistributable(*redistributable)));
  for (const std::string& note : branding.notes) console.Note(TerminalSafe(note));
  for (const std::string& warning : branding.warnings) console.Warning(TerminalSafe(warning));
  for (const std::string& warning : languageWarnings) console.Warning(TerminalSafe(warning));
  for (const std::string& warning : programWarnings) console.Warning(TerminalSafe(warning));
  console.StopOnWarnings("nothing written");
  DescribeResources(stub.resources, console);

  RewriteOptions rewrite = RewriteFor(options);
  toolkit::ProgressCounter written;
  rewrite.progress = &written;
  {
    const ProgressDisplay display(&console, "writing", written);
    WriteWithResources(stub.image, stub.resources, options.output, rewrite);
  }
  console.Detail("wrote " + TerminalSafe(options.output.string()) + ": " + CountOf(written.Total(), "byte"));
}

CommandRunner SetUpBuildCommand(CLI::App& command) {
  auto flags = std::make_shared<BuildFlags>();
  AddBuildOptions(command, *flags);
  return [&command, flags](const CommandContext& context) {
    Build(MakeBuildOptions(command, *flags, context.toolFolder, &context.console), context.console);
    return 0;
  };
}

}  // namespace varnox::pack
