// What inspect finds in an installer, read once and printed as text or as
// JSON: everything that may be refused is read before anything is printed,
// and both printers tell the same findings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "payload/block_index.h"
#include "payload/manifest.h"
#include "tools/pack/codecs/signer_names.h"
#include "tools/pack/languages/language_tables.h"
#include "tools/pack/pe/resource_tree.h"
#include "tools/pack/resources/branding.h"
#include "tools/pack/resources/packed_installer.h"
#include "tools/pack/resources/picture_export.h"
#include "tools/pack/resources/redistributable.h"

namespace varnox::pack {

// One record of the payload manifest and what the installer would make of
// it.
struct InspectedRecord {
  const ManifestRecord* record = nullptr;
  const ResourceData* resource = nullptr;       // null: no such resource
  const payload::FileRecord* packed = nullptr;  // a compressed build's entry for it
  bool usedAsFolder = false;                    // another file's path goes through this name
  // The resource holds the file as the manifest (and the block index) say.
  bool matches = false;
  // Of a compressed build: "lzma", "stored", or "missing" from the index.
  const char* method = "none";
  std::optional<std::uint32_t> block;  // the LZMA block holding it, counted from 1

  // Why the installer would refuse the name, if it would: made when asked,
  // as a manifest of long names may refuse every one of them.
  std::optional<std::wstring> NameProblem() const { return payload::PayloadNameProblem(record->name); }
};

// A configuration entry of the string table, set or not.
struct InspectedSetting {
  std::uint32_t id = 0;
  std::optional<std::string> value;  // UTF-8
  const char* meaning = "";
};

// Who put a picture there: the stub, a build (as the installer's own note
// of replaced pictures says, or, held to the stub, by its bytes), or
// someone else, where the bytes are not the stub's though the note says
// they are.
enum class PictureOrigin { kStub, kReplaced, kMissing, kNotTheStubs };

// How inspect names each origin, in its text and in its JSON.
struct PictureOriginName {
  PictureOrigin origin;
  const char* text;
  const char* json;
};
inline constexpr PictureOriginName kPictureOriginNames[] = {
    {PictureOrigin::kStub, "the stub's own", "stub"},
    {PictureOrigin::kReplaced, "replaced by the build", "replaced"},
    {PictureOrigin::kMissing, "MISSING", "missing"},
    {PictureOrigin::kNotTheStubs, "NOT the stub's, though the installer says it is", "notTheStubs"},
};

inline const PictureOriginName& NameOf(PictureOrigin origin) {
  for (const PictureOriginName& name : kPictureOriginNames) {
    if (name.origin == origin) return name;
  }
  return kPictureOriginNames[2];
}

// A picture at each scale it may be stored at, as the installer finds it.
struct InspectedPicture {
  const PictureSlot* slot;  // its name ("banner", as a project file names it) and ids
  std::vector<StoredPicture> scales;
  PictureOrigin origin;  // kMissing: no 100 % picture
};

// Points into the installer it was read from, which must outlive it.
struct InspectReport {
  std::filesystem::path file;
  const char* architecture = "";  // "i386 (PE32)" or "x86-64 (PE32+)"
  bool is64 = false;
  std::map<std::uint32_t, std::u16string> strings;  // the whole string table
  std::vector<InspectedSetting> configuration;      // every entry the bootstrapper reads, in id order
  std::string dotnetRequirement;                    // in words: "needs .NET Framework 4.0 or later"
  std::uint16_t baseLanguage = 0;                   // the stub's own table's, in which the settings are read
  std::vector<CarriedLanguage> languages;           // packed besides it, in LANGID order
  std::optional<std::uint16_t> defaultLanguage;     // setting 155, when it names one of |languages|
  // For each of |languages|, the keys of its texts that are the stub's
  // English word for word, and those (of the rest) that are the default
  // language's: filled in from it by a build, or left untranslated.
  struct SameTexts {
    std::vector<const char*> asEnglish;
    std::vector<const char*> asDefault;
  };
  std::vector<SameTexts> sameTexts;

  bool hasManifest = false;
  std::uint64_t manifestSize = 0;
  bool manifestValid = true;
  std::vector<InspectedRecord> records;

  // A block index, read or damaged: the records carry a method.
  bool compressed = false;
  const payload::BlockIndex* blockIndex = nullptr;  // null: none, or damaged
  const wchar_t* blockIndexProblem = nullptr;       // why a damaged one was refused

  const ManifestRecord* program = nullptr;  // the record whose file the installer runs
  std::vector<CatalogueEntry> unlisted;             // TOOLKIT resources the manifest does not name
  const std::vector<std::uint8_t>* infoBlock = nullptr;
  std::string infoText;
  std::optional<Redistributable> redistributable;  // the .NET Framework setup it runs when the check fails  // the block as the bootstrapper logs it: up to its first zero byte
  std::vector<InspectedPicture> pictures;
  std::vector<PictureFile> pictureFiles;  // the replaced pictures, as extract --pictures writes them
  std::vector<int> iconSizes;  // of the application icon's images, in pixels
  PictureOrigin iconOrigin = PictureOrigin::kMissing;
  std::uint32_t certificateTableSize = 0;  // 0: none
  // Who signed, from the table's first entry: the names, or why they cannot
  // be told. Nothing without a table.
  std::optional<std::variant<SignerNames, std::string>> signer;
};

// Throws PackError for what the installer holds that this tool refuses.
// With |stub|, each picture is held to the stub's bytes rather than taken at
// the installer's word.
InspectReport InspectInstaller(const PackedInstaller& installer, const std::filesystem::path& file,
                               const TypeMap* stub = nullptr);

// The report for a terminal: every text of the installer escaped.
void PrintInspectText(const InspectReport& report, std::ostream& out);

// The report as a project file (build --config reads it) with the findings
// under "inspected".
void PrintInspectJson(const InspectReport& report, std::ostream& out);

}  // namespace varnox::pack
