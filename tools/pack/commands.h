// The packer's subcommands. Each throws PackError for a bad input and
// leaves no output file behind when it does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/pack/branding.h"

namespace varnox::pack {

// What --block-size and the project file's "blockSizeMB" take, in MB.
inline constexpr std::uint32_t kMinBlockSizeMB = 1;
inline constexpr std::uint32_t kMaxBlockSizeMB = 1024;
inline constexpr std::uint32_t kDefaultBlockSizeMB = 64;

// A translation to pack: a file, or the text of one a project file holds.
struct LanguageSource {
  std::string tag;  // as given: it decides the language's id
  std::optional<std::filesystem::path> file;
  std::string text;      // the translation itself, when there is no file
  std::string givenAs;   // "--language de=texts/de.json", "installer.json: languages.de"
};

struct BuildOptions {
  std::filesystem::path stub;
  std::filesystem::path output;
  std::optional<std::filesystem::path> payload;
  std::optional<std::string> program;
  std::map<std::uint32_t, std::string> strings;  // string-table entries to set (UTF-8)
  std::optional<std::filesystem::path> info;
  std::string infoGivenAs = "--info";  // or the project file's key, for messages
  std::optional<std::string> infoText;  // the information block itself, instead of |info|
  std::map<std::uint32_t, std::filesystem::path> rawResources;
  std::optional<std::filesystem::path> rawManifest;
  std::map<std::string, std::filesystem::path> namedResources;
  Branding branding;
  bool stripSignature = false;
  std::string compress = "none";  // or "lzma": solid LZMA blocks
  std::uint32_t blockSizeMB = kDefaultBlockSizeMB;
  std::vector<LanguageSource> languages;
  std::optional<std::string> defaultLanguage;  // a tag; none: the stub's own language
  std::string defaultLanguageGivenAs = "--default-language";
  bool fillMissingTexts = false;  // a text a translation lacks: the default language's, with a warning
};

// Writes the installer; what it did worth telling (the blocks it made, the
// icon's sizes) goes to |report| when there is one, what the author should
// know of it (a picture the installer will have to enlarge) to |warnings|,
// and the progress of compressing and writing to |progress| (a terminal).
void Build(const BuildOptions& options, std::ostream* report = nullptr, std::ostream* warnings = nullptr,
           std::ostream* progress = nullptr);

// Prints what a build holds; as JSON when |json|.
void Inspect(const std::filesystem::path& executable, bool json, std::ostream& out);

// Writes the payload as the bootstrapper would lay it out in its workspace;
// with |payloadOnly|, without the information block's info.xml (a folder to
// build the installer from again). Its progress goes to |progress| (a
// terminal) when there is one.
void Extract(const std::filesystem::path& executable, const std::filesystem::path& folder, bool payloadOnly = false,
             std::ostream* progress = nullptr);

// Puts an information block into a signed file without breaking its
// signature, by growing the last entry of its certificate table.
void Tag(const std::filesystem::path& signedFile, const std::filesystem::path& info,
         const std::filesystem::path& output);

// Nothing when |installer| was built from |stub|, otherwise the first place
// where they differ (see stub_comparison.h). Throws PackError when either is
// not a PE file this tool reads.
std::optional<std::string> StubDifference(const std::filesystem::path& installer, const std::filesystem::path& stub);

}  // namespace varnox::pack
